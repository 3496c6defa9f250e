// A small WebGPU program for the browser tests of our JS binding (webgpu_web.js): it draws one
// frame into the page's canvas and reads it back, touching every kind of call the engine makes
// without being the engine: instance, adapter and device with their limits; an error scope
// catching a broken shader; the canvas surface configured through its sRGB view; a texture
// written by the queue, a sampler, a uniform buffer filled both while mapped at creation and by
// a queue write; an explicit bind group and pipeline layout; a render pass that clears and draws
// a full-screen triangle through a scissor; an offscreen target drawn from vertex and instance
// buffers blended by the blend constant; a texture filled from a staging buffer mapped at
// creation (the engine's image upload); copies of the three into a buffer mapped for reading;
// at the end the device is destroyed and its lost callback reports it.
//
// Built twice (tests/web/build.sh): with SMOKE_WAITS every asynchronous step is waited for with
// wgpuInstanceWaitAny, which needs Asyncify, inside a try block (a failure after a wait is a C++
// exception caught by main); without it the steps are chained through AllowSpontaneous
// callbacks and nothing waits, except that the error scope's callback is left to
// wgpuInstanceProcessEvents, called from a timer as a frame loop would. Either way the result
// goes to the page as one JSON object (Module.onSmokeResult) with the read-back pixels in RGBA
// order (the canvas, then the offscreen target and the uploaded texture in rows of their own)
// and the timings.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gpu/webgpu_api.h"
#include "textured_triangle.h"

namespace {

#if defined(SMOKE_WAITS)
constexpr bool kWaits = true;
#else
constexpr bool kWaits = false;
#endif

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr uint32_t kRowBytes = kWidth * 4;  // 256: copies need rows of a multiple of 256 bytes
constexpr uint32_t kOffscreenSize = 8;
constexpr uint32_t kUploadWidth = 4;
constexpr uint32_t kUploadHeight = 2;
// The canvas's rows, the offscreen target's, the uploaded texture's.
constexpr uint32_t kReadbackRows = kHeight + kOffscreenSize + kUploadHeight;

// Positions from one vertex buffer, the colour from an instance buffer.
constexpr const char* kBlendShader = R"(
struct Varyings {
    @builtin(position) position: vec4f,
    @location(0) colour: vec4f,
};

@vertex fn vs_main(@location(0) corner: vec2f, @location(1) colour: vec4f) -> Varyings {
    return Varyings(vec4f(corner, 0.0, 1.0), colour);
}

@fragment fn fs_main(in: Varyings) -> @location(0) vec4f {
    return in.colour;
}
)";

using Params = TexturedTriangleParams;

EM_JS(void, send_lost, (int reason, const char* message), {
    Module.onSmokeDeviceLost({reason: reason, message: UTF8ToString(message)});
});

EM_JS(void, send_result, (const char* json, const uint8_t* pixels, int pixel_bytes), {
    const result = JSON.parse(UTF8ToString(json));
    result.pixels = Array.from(HEAPU8.subarray(pixels, pixels + pixel_bytes));
    Module.onSmokeResult(result);
});

WGPUStringView view_of(std::string_view text) { return WGPUStringView{text.data(), text.size()}; }

std::string text_of(WGPUStringView view) {
    if (view.data == nullptr) return {};
    if (view.length == WGPU_STRLEN) return view.data;
    return std::string(view.data, view.length);
}

bool is_srgb(WGPUTextureFormat format) {
    return format == WGPUTextureFormat_RGBA8UnormSrgb || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        out += c;
    }
    return out + "\"";
}

// What an asynchronous step's callback was given, and when.
template <class Status>
struct Outcome {
    Status status{};
    std::string message;
    double ms = 0;
};

class Smoke {
public:
    // The first step; the rest follow from the callbacks or the waits.
    void start() {
        start_ms_ = emscripten_get_now();
        WGPUInstanceDescriptor descriptor{};
        descriptor.capabilities.timedWaitAnyEnable = kWaits ? WGPU_TRUE : WGPU_FALSE;
        descriptor.capabilities.timedWaitAnyMaxCount = kWaits ? 1 : 0;
        instance_ = wgpuCreateInstance(&descriptor);
        if (instance_ == nullptr) throw std::runtime_error("This browser has no WebGPU");

        WGPURequestAdapterOptions options{};
        WGPURequestAdapterCallbackInfo callback{};
        callback.mode = mode();
        callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter,
                               WGPUStringView message, void* self, void*) {
            auto& smoke = *static_cast<Smoke*>(self);
            smoke.adapter_ = adapter;
            smoke.adapter_outcome_ = {status, text_of(message), emscripten_get_now()};
            smoke.chain(&Smoke::after_adapter);
        };
        callback.userdata1 = this;
        wait(wgpuInstanceRequestAdapter(instance_, &options, callback));
        if constexpr (kWaits) after_adapter();
    }

    // Reports a failure to the page (the message it shows).
    static void fail(const std::string& message) {
        const std::string json = "{\"ok\":false,\"error\":" + json_string(message) + "}";
        send_result(json.c_str(), nullptr, 0);
    }

private:
    static WGPUCallbackMode mode() {
        return kWaits ? WGPUCallbackMode_WaitAnyOnly : WGPUCallbackMode_AllowSpontaneous;
    }

    // Waits for `future` where this build can; a no-op where the callbacks drive the steps.
    void wait(WGPUFuture future) {
        if constexpr (kWaits) {
            WGPUFutureWaitInfo info{future, WGPU_FALSE};
            const WGPUWaitStatus status =
                wgpuInstanceWaitAny(instance_, 1, &info, std::numeric_limits<uint64_t>::max());
            if (status != WGPUWaitStatus_Success || info.completed != WGPU_TRUE) {
                throw std::runtime_error("Waiting failed with status " +
                                         std::to_string(static_cast<int>(status)));
            }
        }
    }

    // Runs the next step from a callback, where nothing waits: a throw there has no caller.
    template <class Step>
    void chain(Step step) {
        if constexpr (!kWaits) {
            try {
                (this->*step)();
            } catch (const std::exception& error) {
                fail(error.what());
            }
        }
    }

    void after_adapter() {
        if (adapter_outcome_.status != WGPURequestAdapterStatus_Success || adapter_ == nullptr) {
            throw std::runtime_error("No WebGPU adapter (status " +
                                     std::to_string(static_cast<int>(adapter_outcome_.status)) +
                                     "): " + adapter_outcome_.message);
        }
        WGPUAdapterInfo info{};
        if (wgpuAdapterGetInfo(adapter_, &info) == WGPUStatus_Success) {
            adapter_name_ = text_of(info.vendor) + " " + text_of(info.architecture);
            wgpuAdapterInfoFreeMembers(info);
        }

        // Asks for the default number of bind groups; every other limit stays "undefined".
        WGPULimits required{};
        required.maxBindGroups = 4;
        WGPUDeviceDescriptor descriptor{};
        descriptor.label = view_of("Smoke Device");
        descriptor.requiredLimits = &required;
        descriptor.uncapturedErrorCallbackInfo.callback =
            [](const WGPUDevice*, WGPUErrorType type, WGPUStringView message, void* self, void*) {
                static_cast<Smoke*>(self)->errors_ +=
                    "error " + std::to_string(static_cast<int>(type)) + ": " + text_of(message) +
                    "\n";
            };
        descriptor.uncapturedErrorCallbackInfo.userdata1 = this;
        descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
        descriptor.deviceLostCallbackInfo.callback = [](const WGPUDevice*,
                                                        WGPUDeviceLostReason reason,
                                                        WGPUStringView message, void*, void*) {
            send_lost(static_cast<int>(reason), text_of(message).c_str());
        };
        WGPURequestDeviceCallbackInfo callback{};
        callback.mode = mode();
        callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device,
                               WGPUStringView message, void* self, void*) {
            auto& smoke = *static_cast<Smoke*>(self);
            smoke.device_ = device;
            smoke.device_outcome_ = {status, text_of(message), emscripten_get_now()};
            smoke.chain(&Smoke::after_device);
        };
        callback.userdata1 = this;
        wait(wgpuAdapterRequestDevice(adapter_, &descriptor, callback));
        if constexpr (kWaits) after_device();
    }

    void after_device() {
        if (device_outcome_.status != WGPURequestDeviceStatus_Success || device_ == nullptr) {
            throw std::runtime_error("No WebGPU device: " + device_outcome_.message);
        }
        queue_ = wgpuDeviceGetQueue(device_);
        WGPULimits limits{};
        if (wgpuDeviceGetLimits(device_, &limits) != WGPUStatus_Success) {
            throw std::runtime_error("No device limits");
        }
        limits_ = "[" + std::to_string(limits.maxTextureDimension2D) + "," +
                  std::to_string(limits.maxBindGroups) + "," +
                  std::to_string(limits.maxUniformBufferBindingSize) + "," +
                  std::to_string(limits.maxBufferSize) + "]";
        if constexpr (kWaits) exception_after_wait_ = throw_after_wait();

        // A broken shader inside a validation scope: the scope's callback gets the error.
        wgpuDevicePushErrorScope(device_, WGPUErrorFilter_Validation);
        WGPUShaderSourceWGSL broken{};
        broken.code = view_of("fn broken( {");
        WGPUShaderModuleDescriptor broken_descriptor{};
        broken_descriptor.nextInChain = &broken.chain;
        wgpuShaderModuleRelease(wgpuDeviceCreateShaderModule(device_, &broken_descriptor));
        WGPUPopErrorScopeCallbackInfo callback{};
        callback.mode = kWaits ? WGPUCallbackMode_WaitAnyOnly : WGPUCallbackMode_AllowProcessEvents;
        callback.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type,
                               WGPUStringView message, void* self, void*) {
            static_cast<Smoke*>(self)->on_error_scope(status, type, text_of(message));
        };
        callback.userdata1 = this;
        wait(wgpuDevicePopErrorScope(device_, callback));
        if constexpr (kWaits) {
            after_error_scope();
        } else {
            emscripten_set_timeout(process_events, 1, this);
        }
    }

    // What a frame loop does: lets the instance run the callbacks that are due.
    static void process_events(void* self) {
        auto& smoke = *static_cast<Smoke*>(self);
        wgpuInstanceProcessEvents(smoke.instance_);
        if (!smoke.scope_done_) emscripten_set_timeout(process_events, 1, self);
    }

    void on_error_scope(WGPUPopErrorScopeStatus status, WGPUErrorType type, std::string message) {
        scope_done_ = true;
        scope_ = "{\"status\":" + std::to_string(static_cast<int>(status)) +
                 ",\"type\":" + std::to_string(static_cast<int>(type)) +
                 ",\"message\":" + json_string(message) + "}";
        chain(&Smoke::after_error_scope);
    }

    void after_error_scope() {
        draw_and_copy();
        WGPUBufferMapCallbackInfo callback{};
        callback.mode = mode();
        callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView message, void* self,
                               void*) {
            auto& smoke = *static_cast<Smoke*>(self);
            smoke.map_outcome_ = {status, text_of(message), emscripten_get_now()};
            smoke.chain(&Smoke::after_map);
        };
        callback.userdata1 = this;
        wait(wgpuBufferMapAsync(readback_, WGPUMapMode_Read, 0, WGPU_WHOLE_MAP_SIZE, callback));
        if constexpr (kWaits) after_map();
    }

    // Waits for the queue inside a try block, then throws: Asyncify has unwound and rewound
    // the stack through the try, and the throw after it must still land in its catch.
    std::string throw_after_wait() {
        try {
            WGPUQueueWorkDoneCallbackInfo callback{};
            callback.mode = WGPUCallbackMode_WaitAnyOnly;
            callback.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void*, void*) {};
            wait(wgpuQueueOnSubmittedWorkDone(queue_, callback));
            throw std::runtime_error("thrown after a wait");
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

    void draw_and_copy() {
        WGPUSurfaceSourceCanvasHTMLSelector canvas{};
        canvas.selector = view_of("#canvas");
        WGPUSurfaceDescriptor surface_descriptor{};
        surface_descriptor.nextInChain = &canvas.chain;
        surface_ = wgpuInstanceCreateSurface(instance_, &surface_descriptor);
        if (surface_ == nullptr) throw std::runtime_error("No WebGPU canvas");

        // The engine's choice: the first sRGB format, the first alpha mode.
        WGPUSurfaceCapabilities capabilities{};
        if (wgpuSurfaceGetCapabilities(surface_, adapter_, &capabilities) != WGPUStatus_Success ||
            capabilities.formatCount == 0 || capabilities.alphaModeCount == 0) {
            throw std::runtime_error("The canvas offers no formats");
        }
        format_ = capabilities.formats[0];
        for (size_t i = 0; i < capabilities.formatCount; ++i) {
            if (is_srgb(capabilities.formats[i])) {
                format_ = capabilities.formats[i];
                break;
            }
        }
        WGPUSurfaceConfiguration config{};
        config.device = device_;
        config.format = format_;
        config.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
        config.width = kWidth;
        config.height = kHeight;
        config.alphaMode = capabilities.alphaModes[0];
        config.presentMode = WGPUPresentMode_Fifo;
        wgpuSurfaceCapabilitiesFreeMembers(capabilities);
        wgpuSurfaceConfigure(surface_, &config);

        // 2 x 2 texels: red, green / blue, white.
        WGPUTextureDescriptor image_descriptor{};
        image_descriptor.label = view_of("Smoke Image");
        image_descriptor.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
        image_descriptor.size = {2, 2, 1};
        image_descriptor.format = WGPUTextureFormat_RGBA8Unorm;
        WGPUTexture image = wgpuDeviceCreateTexture(device_, &image_descriptor);
        const std::array<uint8_t, 16> texels = {255, 0, 0,   255, 0,   255, 0,   255,
                                                0,   0, 255, 255, 255, 255, 255, 255};
        WGPUTexelCopyTextureInfo image_copy{};
        image_copy.texture = image;
        WGPUTexelCopyBufferLayout texel_layout{};
        texel_layout.bytesPerRow = 8;
        texel_layout.rowsPerImage = 2;
        const WGPUExtent3D image_size{2, 2, 1};
        wgpuQueueWriteTexture(queue_, &image_copy, texels.data(), texels.size(), &texel_layout,
                              &image_size);
        WGPUTextureView image_view = wgpuTextureCreateView(image, nullptr);

        WGPUSamplerDescriptor sampler_descriptor{};  // nearest, clamp to edge
        sampler_descriptor.label = view_of("Smoke Sampler");
        WGPUSampler sampler = wgpuDeviceCreateSampler(device_, &sampler_descriptor);

        // The tint is written while mapped at creation, the size by a queue write.
        WGPUBufferDescriptor params_descriptor{};
        params_descriptor.label = view_of("Smoke Params");
        params_descriptor.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
        params_descriptor.size = sizeof(Params);
        params_descriptor.mappedAtCreation = WGPU_TRUE;
        WGPUBuffer params = wgpuDeviceCreateBuffer(device_, &params_descriptor);
        const std::array<float, 4> tint = {0.5f, 0.5f, 0.5f, 1.0f};
        std::memcpy(wgpuBufferGetMappedRange(params, 0, sizeof(tint)), tint.data(), sizeof(tint));
        wgpuBufferUnmap(params);
        const std::array<float, 2> size = {float(kWidth), float(kHeight)};
        wgpuQueueWriteBuffer(queue_, params, offsetof(Params, size), size.data(), sizeof(size));

        const TexturedTrianglePipeline pipeline =
            make_textured_triangle_pipeline(device_, format_, nullptr);
        WGPUBindGroup group = make_textured_triangle_bind_group(device_, pipeline.layout, params,
                                                                image_view, sampler);

        WGPUSurfaceTexture frame{};
        wgpuSurfaceGetCurrentTexture(surface_, &frame);
        if (frame.status != WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal ||
            frame.texture == nullptr) {
            throw std::runtime_error("No surface texture");
        }
        frame_format_ = wgpuTextureGetFormat(frame.texture);
        WGPUTextureView frame_view = wgpuTextureCreateView(frame.texture, nullptr);

        WGPUBufferDescriptor readback_descriptor{};
        readback_descriptor.label = view_of("Smoke Readback");
        readback_descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
        readback_descriptor.size = uint64_t{kRowBytes} * kReadbackRows;
        readback_ = wgpuDeviceCreateBuffer(device_, &readback_descriptor);

        WGPUCommandEncoderDescriptor encoder_descriptor{};
        encoder_descriptor.label = view_of("Smoke Encoder");
        WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device_, &encoder_descriptor);
        // Cleared to linear (0.2, 0.4, 0.6); the triangle only where the scissor lets it: the
        // left half of the target.
        WGPURenderPassColorAttachment attachment{};
        attachment.view = frame_view;
        attachment.loadOp = WGPULoadOp_Clear;
        attachment.storeOp = WGPUStoreOp_Store;
        attachment.clearValue = {0.2, 0.4, 0.6, 1.0};
        WGPURenderPassDescriptor pass_descriptor{};
        pass_descriptor.label = view_of("Smoke Pass");
        pass_descriptor.colorAttachmentCount = 1;
        pass_descriptor.colorAttachments = &attachment;
        WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor);
        wgpuRenderPassEncoderSetPipeline(pass, pipeline.pipeline);
        wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
        wgpuRenderPassEncoderSetViewport(pass, 0, 0, kWidth, kHeight, 0, 1);
        wgpuRenderPassEncoderSetScissorRect(pass, 0, 0, kWidth / 2, kHeight);
        wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        wgpuRenderPassEncoderEnd(pass);
        wgpuRenderPassEncoderRelease(pass);

        WGPUTexelCopyTextureInfo source{};
        source.texture = frame.texture;
        WGPUTexelCopyBufferInfo destination{};
        destination.buffer = readback_;
        destination.layout.bytesPerRow = kRowBytes;
        destination.layout.rowsPerImage = kHeight;
        const WGPUExtent3D copy_size{kWidth, kHeight, 1};
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &copy_size);
        WGPUTexture offscreen = draw_offscreen(encoder);
        source.texture = offscreen;
        destination.layout.offset = uint64_t{kRowBytes} * kHeight;
        destination.layout.rowsPerImage = kOffscreenSize;
        const WGPUExtent3D offscreen_size{kOffscreenSize, kOffscreenSize, 1};
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &offscreen_size);
        WGPUTexture uploaded = upload_through_staging(encoder);
        source.texture = uploaded;
        destination.layout.offset = uint64_t{kRowBytes} * (kHeight + kOffscreenSize);
        destination.layout.rowsPerImage = kUploadHeight;
        const WGPUExtent3D upload_size{kUploadWidth, kUploadHeight, 1};
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &upload_size);
        WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
        wgpuQueueSubmit(queue_, 1, &commands);
        submit_ms_ = emscripten_get_now();
        wgpuSurfacePresent(surface_);

        wgpuCommandBufferRelease(commands);
        wgpuTextureRelease(offscreen);
        wgpuTextureRelease(uploaded);
        wgpuCommandEncoderRelease(encoder);
        wgpuTextureViewRelease(frame_view);
        wgpuTextureRelease(frame.texture);
        wgpuBindGroupRelease(group);
        wgpuRenderPipelineRelease(pipeline.pipeline);
        wgpuBindGroupLayoutRelease(pipeline.layout);
        wgpuBufferRelease(params);
        wgpuSamplerRelease(sampler);
        wgpuTextureViewRelease(image_view);
        wgpuTextureRelease(image);
    }

    // Clears an 8 x 8 target to blue and blends a full-screen triangle of (1, 0.5, 0.25) over it
    // by the constant 0.5; returns the target for the copy.
    WGPUTexture draw_offscreen(WGPUCommandEncoder encoder) {
        WGPUTextureDescriptor descriptor{};
        descriptor.label = view_of("Smoke Offscreen");
        descriptor.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
        descriptor.size = {kOffscreenSize, kOffscreenSize, 1};
        descriptor.format = WGPUTextureFormat_RGBA8Unorm;
        WGPUTexture target = wgpuDeviceCreateTexture(device_, &descriptor);
        texture_facts_ = "[" + std::to_string(wgpuTextureGetWidth(target)) + "," +
                         std::to_string(wgpuTextureGetHeight(target)) + "," +
                         std::to_string(wgpuTextureGetFormat(target)) + "," +
                         std::to_string(wgpuTextureGetMipLevelCount(target)) + "," +
                         std::to_string(wgpuTextureGetUsage(target)) + "]";
        WGPUTextureViewDescriptor view_descriptor{};
        view_descriptor.format = WGPUTextureFormat_RGBA8Unorm;
        view_descriptor.dimension = WGPUTextureViewDimension_2D;
        WGPUTextureView view = wgpuTextureCreateView(target, &view_descriptor);

        const std::array<float, 6> corners = {-1, -1, 3, -1, -1, 3};
        const std::array<float, 4> colour = {1.0f, 0.5f, 0.25f, 1.0f};
        WGPUBufferDescriptor buffer_descriptor{};
        buffer_descriptor.usage = WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst;
        buffer_descriptor.size = sizeof(corners);
        WGPUBuffer corner_buffer = wgpuDeviceCreateBuffer(device_, &buffer_descriptor);
        buffer_descriptor.size = sizeof(colour);
        WGPUBuffer colour_buffer = wgpuDeviceCreateBuffer(device_, &buffer_descriptor);
        wgpuQueueWriteBuffer(queue_, corner_buffer, 0, corners.data(), sizeof(corners));
        wgpuQueueWriteBuffer(queue_, colour_buffer, 0, colour.data(), sizeof(colour));

        WGPUShaderSourceWGSL wgsl{};
        wgsl.code = view_of(kBlendShader);
        WGPUShaderModuleDescriptor module_descriptor{};
        module_descriptor.nextInChain = &wgsl.chain;
        WGPUShaderModule module = wgpuDeviceCreateShaderModule(device_, &module_descriptor);
        WGPUVertexAttribute corner_attribute{};
        corner_attribute.format = WGPUVertexFormat_Float32x2;
        corner_attribute.shaderLocation = 0;
        WGPUVertexAttribute colour_attribute{};
        colour_attribute.format = WGPUVertexFormat_Float32x4;
        colour_attribute.shaderLocation = 1;
        std::array<WGPUVertexBufferLayout, 2> buffers{};
        buffers[0].stepMode = WGPUVertexStepMode_Vertex;
        buffers[0].arrayStride = 2 * sizeof(float);
        buffers[0].attributeCount = 1;
        buffers[0].attributes = &corner_attribute;
        buffers[1].stepMode = WGPUVertexStepMode_Instance;
        buffers[1].arrayStride = sizeof(colour);
        buffers[1].attributeCount = 1;
        buffers[1].attributes = &colour_attribute;
        WGPUBlendState blend{};
        blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_Constant,
                       WGPUBlendFactor_OneMinusConstant};
        WGPUColorTargetState target_state{};
        target_state.format = WGPUTextureFormat_RGBA8Unorm;
        target_state.blend = &blend;
        WGPUFragmentState fragment{};
        fragment.module = module;
        fragment.entryPoint = view_of("fs_main");
        fragment.targetCount = 1;
        fragment.targets = &target_state;
        WGPURenderPipelineDescriptor pipeline_descriptor{};
        pipeline_descriptor.label = view_of("Smoke Blend Pipeline");
        pipeline_descriptor.vertex.module = module;
        pipeline_descriptor.vertex.entryPoint = view_of("vs_main");
        pipeline_descriptor.vertex.bufferCount = buffers.size();
        pipeline_descriptor.vertex.buffers = buffers.data();
        pipeline_descriptor.fragment = &fragment;
        WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device_, &pipeline_descriptor);

        WGPURenderPassColorAttachment attachment{};
        attachment.view = view;
        attachment.loadOp = WGPULoadOp_Clear;
        attachment.storeOp = WGPUStoreOp_Store;
        attachment.clearValue = {0.0, 0.0, 1.0, 1.0};
        WGPURenderPassDescriptor pass_descriptor{};
        pass_descriptor.colorAttachmentCount = 1;
        pass_descriptor.colorAttachments = &attachment;
        WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor);
        wgpuRenderPassEncoderSetPipeline(pass, pipeline);
        const WGPUColor constant{0.5, 0.5, 0.5, 0.5};
        wgpuRenderPassEncoderSetBlendConstant(pass, &constant);
        wgpuRenderPassEncoderSetVertexBuffer(pass, 0, corner_buffer, 0, WGPU_WHOLE_SIZE);
        wgpuRenderPassEncoderSetVertexBuffer(pass, 1, colour_buffer, 0, sizeof(colour));
        wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        wgpuRenderPassEncoderEnd(pass);
        wgpuRenderPassEncoderRelease(pass);

        wgpuRenderPipelineRelease(pipeline);
        wgpuShaderModuleRelease(module);
        wgpuBufferRelease(colour_buffer);
        wgpuBufferRelease(corner_buffer);
        wgpuTextureViewRelease(view);
        return target;
    }

    // A 4 x 2 texture filled by a copy from a staging buffer written while mapped at creation,
    // with rows padded to 256 bytes as the engine's image upload does. Texel i of row r is
    // (10 i, 20 + r, 200 - i, 255).
    WGPUTexture upload_through_staging(WGPUCommandEncoder encoder) {
        WGPUBufferDescriptor staging_descriptor{};
        staging_descriptor.label = view_of("Smoke Staging");
        staging_descriptor.usage = WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc;
        staging_descriptor.size = uint64_t{kRowBytes} * kUploadHeight;
        staging_descriptor.mappedAtCreation = WGPU_TRUE;
        WGPUBuffer staging = wgpuDeviceCreateBuffer(device_, &staging_descriptor);
        auto* texels = static_cast<uint8_t*>(
            wgpuBufferGetMappedRange(staging, 0, static_cast<size_t>(staging_descriptor.size)));
        for (uint32_t row = 0; row < kUploadHeight; ++row) {
            for (uint32_t i = 0; i < kUploadWidth; ++i) {
                uint8_t* texel = texels + row * kRowBytes + i * 4;
                texel[0] = static_cast<uint8_t>(10 * i);
                texel[1] = static_cast<uint8_t>(20 + row);
                texel[2] = static_cast<uint8_t>(200 - i);
                texel[3] = 255;
            }
        }
        wgpuBufferUnmap(staging);

        WGPUTextureDescriptor descriptor{};
        descriptor.label = view_of("Smoke Upload");
        descriptor.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_CopySrc;
        descriptor.size = {kUploadWidth, kUploadHeight, 1};
        descriptor.format = WGPUTextureFormat_RGBA8Unorm;
        WGPUTexture texture = wgpuDeviceCreateTexture(device_, &descriptor);
        WGPUTexelCopyBufferInfo from{};
        from.buffer = staging;
        from.layout.bytesPerRow = kRowBytes;
        from.layout.rowsPerImage = kUploadHeight;
        WGPUTexelCopyTextureInfo to{};
        to.texture = texture;
        const WGPUExtent3D size{kUploadWidth, kUploadHeight, 1};
        wgpuCommandEncoderCopyBufferToTexture(encoder, &from, &to, &size);
        wgpuBufferRelease(staging);
        return texture;
    }

    // Sends the pixels in RGBA order with what the page reports.
    void after_map() {
        if (map_outcome_.status != WGPUMapAsyncStatus_Success) {
            throw std::runtime_error("Mapping the read-back buffer failed: " + map_outcome_.message);
        }
        const auto* bytes = static_cast<const uint8_t*>(
            wgpuBufferGetConstMappedRange(readback_, 0, WGPU_WHOLE_MAP_SIZE));
        if (bytes == nullptr) throw std::runtime_error("No mapped range");
        const bool bgra = frame_format_ == WGPUTextureFormat_BGRA8UnormSrgb ||
                          frame_format_ == WGPUTextureFormat_BGRA8Unorm;
        std::vector<uint8_t> rgba(bytes, bytes + size_t{kRowBytes} * kReadbackRows);
        for (size_t i = 0; bgra && i < size_t{kRowBytes} * kHeight; i += 4) {
            std::swap(rgba[i], rgba[i + 2]);
        }
        wgpuBufferUnmap(readback_);

        const std::string json =
            std::string("{\"ok\":true") + ",\"waits\":" + (kWaits ? "true" : "false") +
            ",\"width\":" + std::to_string(kWidth) + ",\"height\":" + std::to_string(kHeight) +
            ",\"rows\":" + std::to_string(kReadbackRows) + ",\"limits\":" + limits_ +
            ",\"texture\":" + texture_facts_ + ",\"errorScope\":" + scope_ +
            ",\"surfaceFormat\":" + std::to_string(format_) +
            ",\"frameFormat\":" + std::to_string(frame_format_) +
            ",\"adapter\":" + json_string(adapter_name_) +
            ",\"errors\":" + json_string(errors_) +
            ",\"exceptionAfterWait\":" + json_string(exception_after_wait_) +
            ",\"startMs\":" + std::to_string(start_ms_) +
            ",\"adapterMs\":" + std::to_string(adapter_outcome_.ms) +
            ",\"deviceMs\":" + std::to_string(device_outcome_.ms) +
            ",\"submitMs\":" + std::to_string(submit_ms_) +
            ",\"mappedMs\":" + std::to_string(map_outcome_.ms) + "}";
        send_result(json.c_str(), rgba.data(), static_cast<int>(rgba.size()));
        wgpuDeviceDestroy(device_);  // the lost callback tells the page
    }

    WGPUInstance instance_ = nullptr;
    WGPUAdapter adapter_ = nullptr;
    Outcome<WGPURequestAdapterStatus> adapter_outcome_;
    std::string adapter_name_;
    WGPUDevice device_ = nullptr;
    Outcome<WGPURequestDeviceStatus> device_outcome_;
    WGPUQueue queue_ = nullptr;
    WGPUSurface surface_ = nullptr;
    WGPUTextureFormat format_ = WGPUTextureFormat_Undefined;
    WGPUTextureFormat frame_format_ = WGPUTextureFormat_Undefined;
    WGPUBuffer readback_ = nullptr;
    Outcome<WGPUMapAsyncStatus> map_outcome_;
    std::string errors_;
    std::string limits_;
    std::string texture_facts_;
    bool scope_done_ = false;
    std::string scope_ = "null";
    std::string exception_after_wait_;
    double start_ms_ = 0;
    double submit_ms_ = 0;
};

}  // namespace

int main() {
    // Lives as long as the page: the callbacks arrive after main has returned.
    static Smoke smoke;
    try {
        smoke.start();
    } catch (const std::exception& error) {
        Smoke::fail(error.what());
    }
    return 0;
}
