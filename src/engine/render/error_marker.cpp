#include "engine/render/error_marker.h"

#include <algorithm>

#include "engine/gpu/webgpu_string.h"
#include "engine/render/pass_contract.h"

namespace {

constexpr const char* kMarkerWgsl = R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let x = 2.0 * f32((i << 1u) & 2u) - 1.0;
    let y = 2.0 * f32(i & 2u) - 1.0;
    return vec4<f32>(x, y, 0.0, 1.0);
}

@fragment
fn fs_main() -> @location(0) vec4<f32> {
    return vec4<f32>(1.0, 0.0, 0.0, 1.0);
}
)";

}  // namespace

ErrorMarker::ErrorMarker(WGPUDevice device, WGPUTextureFormat format) {
    const GpuShaderModule module = create_wgsl_module(device, kMarkerWgsl, "Error Marker Shader");
    FullscreenPipelineDesc desc;
    desc.label = "Error Marker Pipeline";
    desc.layout = nullptr;  // no bindings: the automatic layout is empty
    desc.vertex_module = module.get();
    desc.fragment_module = module.get();
    desc.format = format;
    pipeline_ = create_fullscreen_pipeline(device, desc);
}

void ErrorMarker::encode(WGPUCommandEncoder encoder, WGPUTextureView target, std::uint32_t width,
                         std::uint32_t height) const {
    WGPURenderPassColorAttachment attachment{};
    attachment.view = target;
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.loadOp = WGPULoadOp_Load;  // over the finished frame
    attachment.storeOp = WGPUStoreOp_Store;

    WGPURenderPassDescriptor descriptor{};
    descriptor.label = wgpu_string("Error Marker Pass");
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &attachment;
    const GpuRenderPassEncoder pass{wgpuCommandEncoderBeginRenderPass(encoder, &descriptor)};
    const auto side = static_cast<float>(std::min({kSide, width, height}));
    wgpuRenderPassEncoderSetViewport(pass.get(), 0.0f, 0.0f, side, side, 0.0f, 1.0f);
    wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline_.get());
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
}
