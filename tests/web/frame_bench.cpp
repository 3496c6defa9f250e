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

constexpr uint32_t kWidth = 16;
constexpr uint32_t kHeight = 16;
constexpr int kPasses = 4;

WGPUStringView view_of(const char* text) { return WGPUStringView{text, WGPU_STRLEN}; }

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

Bench bench;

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

    std::array<WGPUBindGroupLayoutEntry, 3> entries{};
    for (uint32_t i = 0; i < entries.size(); ++i) {
        entries[i].binding = i;
        entries[i].visibility = WGPUShaderStage_Fragment;
    }
    entries[0].buffer.type = WGPUBufferBindingType_Uniform;
    entries[1].texture.sampleType = WGPUTextureSampleType_Float;
    entries[1].texture.viewDimension = WGPUTextureViewDimension_2D;
    entries[2].sampler.type = WGPUSamplerBindingType_Filtering;
    WGPUBindGroupLayoutDescriptor layout_descriptor{};
    layout_descriptor.entryCount = entries.size();
    layout_descriptor.entries = entries.data();
    bench.layout = wgpuDeviceCreateBindGroupLayout(bench.device, &layout_descriptor);
    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{};
    pipeline_layout_descriptor.bindGroupLayoutCount = 1;
    pipeline_layout_descriptor.bindGroupLayouts = &bench.layout;
    WGPUPipelineLayout pipeline_layout =
        wgpuDeviceCreatePipelineLayout(bench.device, &pipeline_layout_descriptor);

    WGPUShaderSourceWGSL wgsl{};
    wgsl.code = view_of(kTexturedTriangleWgsl);
    WGPUShaderModuleDescriptor module_descriptor{};
    module_descriptor.nextInChain = &wgsl.chain;
    WGPUShaderModule module = wgpuDeviceCreateShaderModule(bench.device, &module_descriptor);
    WGPUBlendState blend{};
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_Constant,
                   WGPUBlendFactor_OneMinusConstant};
    WGPUColorTargetState target{};
    target.format = WGPUTextureFormat_RGBA8Unorm;
    target.blend = &blend;
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = view_of("fs_main");
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor descriptor{};
    descriptor.layout = pipeline_layout;
    descriptor.vertex.module = module;
    descriptor.vertex.entryPoint = view_of("vs_main");
    descriptor.fragment = &fragment;
    bench.pipeline = wgpuDeviceCreateRenderPipeline(bench.device, &descriptor);
    wgpuShaderModuleRelease(module);
    wgpuPipelineLayoutRelease(pipeline_layout);
    EM_ASM(Module.onBenchReady(UTF8ToString($0)), kTexturedTriangleWgsl);
}

}  // namespace

// Records and submits `frames` frames; returns the main thread's milliseconds for them.
extern "C" EMSCRIPTEN_KEEPALIVE double record_frames(int frames) {
    const double start = emscripten_get_now();
    for (int frame = 0; frame < frames; ++frame) {
        const TexturedTriangleParams params{{1, 1, 1, 1}, {float(kWidth), float(kHeight)}, {}};
        wgpuQueueWriteBuffer(bench.queue, bench.params, 0, &params, sizeof(params));
        std::array<WGPUBindGroupEntry, 3> entries{};
        entries[0].binding = 0;
        entries[0].buffer = bench.params;
        entries[1].binding = 1;
        entries[1].textureView = bench.image;
        entries[2].binding = 2;
        entries[2].sampler = bench.sampler;
        WGPUBindGroupDescriptor group_descriptor{};
        group_descriptor.layout = bench.layout;
        group_descriptor.entryCount = entries.size();
        group_descriptor.entries = entries.data();
        WGPUBindGroup group = wgpuDeviceCreateBindGroup(bench.device, &group_descriptor);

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
        WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
        wgpuQueueSubmit(bench.queue, 1, &commands);
        wgpuCommandBufferRelease(commands);
        wgpuCommandEncoderRelease(encoder);
        wgpuBindGroupRelease(group);
    }
    return emscripten_get_now() - start;
}

int main() {
    WGPUInstanceDescriptor instance_descriptor{};
    bench.instance = wgpuCreateInstance(&instance_descriptor);
    WGPURequestAdapterCallbackInfo adapter_callback{};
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
