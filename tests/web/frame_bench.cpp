// The main thread's cost of recording and submitting frames through our JS binding: each frame
// writes a uniform block, makes one bind group, records four render passes (pipeline, bind
// group, blend constant, one triangle) and submits, as the engine's frame does. frame_bench.html
// times the same frames written directly in JavaScript on the same page.
//
// main() sets up through callbacks and calls Module.onBenchReady(shader text); the page then
// calls record_frames(n), which returns the milliseconds the n frames took on the main thread.
#include <emscripten.h>

#include <array>
#include <cstdint>

#include "engine/gpu/webgpu_api.h"
#include "textured_triangle.h"

namespace {

// Size of the render target, also written into each frame's params as the size the shader
// receives.
constexpr uint32_t kWidth = 16;
constexpr uint32_t kHeight = 16;
// Passes recorded per frame; each clears the same target, so only the last one's drawing is kept
// and the count sets how much recording work a frame costs.
constexpr int kPasses = 4;

// Handles created once, in set_up, and read by every record_frames call; they stay null until the
// device callback has run, so the page must wait for onBenchReady before recording.
struct Bench {
    WGPUInstance instance = nullptr;
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUTextureView target = nullptr;
    WGPUTextureView image = nullptr;
    WGPUSampler sampler = nullptr;
    WGPUBuffer params = nullptr;
    WGPUBindGroupLayout layout = nullptr;
    WGPURenderPipeline pipeline = nullptr;
};

// Global because the capture-less callbacks in main are given no userdata to reach it.
Bench bench;

// Creates an RGBA8Unorm texture and returns a view of it; the texture handle itself is released at
// once and only the view is kept.
WGPUTextureView make_texture_view(uint32_t width, uint32_t height, WGPUTextureUsage usage) {
    WGPUTextureDescriptor descriptor{};
    descriptor.usage = usage;
    descriptor.size = {width, height, 1};
    descriptor.format = WGPUTextureFormat_RGBA8Unorm;
    WGPUTexture texture = wgpuDeviceCreateTexture(bench.device, &descriptor);
    WGPUTextureView view = wgpuTextureCreateView(texture, nullptr);
    wgpuTextureRelease(texture);
    return view;
}

// Runs only from the device callback. Its last step, Module.onBenchReady, is the page's signal
// that record_frames can be called.
void set_up() {
    bench.queue = wgpuDeviceGetQueue(bench.device);
    bench.target = make_texture_view(kWidth, kHeight, WGPUTextureUsage_RenderAttachment);
    bench.image = make_texture_view(16, 16, WGPUTextureUsage_TextureBinding);
    WGPUSamplerDescriptor sampler_descriptor{};
    bench.sampler = wgpuDeviceCreateSampler(bench.device, &sampler_descriptor);
    WGPUBufferDescriptor buffer_descriptor{};
    buffer_descriptor.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    buffer_descriptor.size = sizeof(TexturedTriangleParams);
    bench.params = wgpuDeviceCreateBuffer(bench.device, &buffer_descriptor);

    // Colour = source × constant + destination × (1 − constant); with the constant 0.5 set in each
    // pass, the triangle and the cleared target count equally.
    WGPUBlendState blend{};
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_Constant,
                   WGPUBlendFactor_OneMinusConstant};
    const TexturedTrianglePipeline made =
        make_textured_triangle_pipeline(bench.device, WGPUTextureFormat_RGBA8Unorm, &blend);
    // The layout is kept so that record_frames can make a fresh bind group for each frame.
    bench.layout = made.layout;
    bench.pipeline = made.pipeline;
    EM_ASM(Module.onBenchReady(UTF8ToString($0)), kTexturedTriangleWgsl);
}

}  // namespace

// Records and submits `frames` frames; returns the main thread's milliseconds for them.
extern "C" EMSCRIPTEN_KEEPALIVE double record_frames(int frames) {
    // Only the time spent recording and submitting on the main thread is measured; the GPU's own
    // work is not waited for.
    const double start = emscripten_get_now();
    for (int frame = 0; frame < frames; ++frame) {
        // Tint (1, 1, 1, 1) and a size of 16 × 16, rewritten into the uniform buffer every frame
        // as the engine's frame does.
        const TexturedTriangleParams params{{1, 1, 1, 1}, {float(kWidth), float(kHeight)}, {}};
        wgpuQueueWriteBuffer(bench.queue, bench.params, 0, &params, sizeof(params));
        // A new bind group for each frame, released after the submit at the end of the same
        // iteration.
        WGPUBindGroup group = make_textured_triangle_bind_group(bench.device, bench.layout,
                                                                bench.params, bench.image,
                                                                bench.sampler);

        WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(bench.device, nullptr);
        for (int pass_index = 0; pass_index < kPasses; ++pass_index) {
            WGPURenderPassColorAttachment attachment{};
            attachment.view = bench.target;
            attachment.loadOp = WGPULoadOp_Clear;
            attachment.storeOp = WGPUStoreOp_Store;
            WGPURenderPassDescriptor pass_descriptor{};
            pass_descriptor.colorAttachmentCount = 1;
            pass_descriptor.colorAttachments = &attachment;
            WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor);
            wgpuRenderPassEncoderSetPipeline(pass, bench.pipeline);
            wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
            const WGPUColor fade{0.5, 0.5, 0.5, 0.5};
            wgpuRenderPassEncoderSetBlendConstant(pass, &fade);
            wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
            wgpuRenderPassEncoderEnd(pass);
            wgpuRenderPassEncoderRelease(pass);
        }
        // The command buffer and encoder are released only after the submit, and the bind group
        // last, once nothing recorded still names it.
        WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
        wgpuQueueSubmit(bench.queue, 1, &commands);
        wgpuCommandBufferRelease(commands);
        wgpuCommandEncoderRelease(encoder);
        wgpuBindGroupRelease(group);
    }
    return emscripten_get_now() - start;
}

// Returns at once; the adapter and then the device arrive through callbacks after main has
// returned, and their statuses are not checked.
int main() {
    WGPUInstanceDescriptor instance_descriptor{};
    bench.instance = wgpuCreateInstance(&instance_descriptor);
    WGPURequestAdapterCallbackInfo adapter_callback{};
    // AllowSpontaneous lets these callbacks fire without any wait or ProcessEvents call, as
    // nothing here waits.
    adapter_callback.mode = WGPUCallbackMode_AllowSpontaneous;
    adapter_callback.callback = [](WGPURequestAdapterStatus, WGPUAdapter adapter, WGPUStringView,
                                   void*, void*) {
        WGPUDeviceDescriptor device_descriptor{};
        WGPURequestDeviceCallbackInfo device_callback{};
        device_callback.mode = WGPUCallbackMode_AllowSpontaneous;
        device_callback.callback = [](WGPURequestDeviceStatus, WGPUDevice device, WGPUStringView,
                                      void*, void*) {
            bench.device = device;
            set_up();
        };
        wgpuAdapterRequestDevice(adapter, &device_descriptor, device_callback);
    };
    WGPURequestAdapterOptions options{};
    wgpuInstanceRequestAdapter(bench.instance, &options, adapter_callback);
    return 0;
}
