/*
 * Builds the render passes the demo records into. One shared helper fills a single colour
 * attachment and a labelled pass descriptor, and the two public entry points differ only in the
 * load op and clear colour they hand it. The returned owner wraps the pass encoder that the
 * library begins on the caller's command encoder.
 */
#include "engine/gpu/render_pass.h"

#include "engine/gpu/webgpu_string.h"

namespace {

GpuRenderPassEncoder begin_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                                std::string_view label, WGPULoadOp load_op, WGPUColor clear) {
    WGPURenderPassColorAttachment attachment{};
    attachment.view = target;
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.loadOp = load_op;
    attachment.storeOp = WGPUStoreOp_Store;
    attachment.clearValue = clear;

    WGPURenderPassDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &attachment;
    return GpuRenderPassEncoder{wgpuCommandEncoderBeginRenderPass(encoder, &descriptor)};
}

}  // namespace

GpuRenderPassEncoder begin_cleared_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                                        std::string_view label, WGPUColor clear) {
    return begin_pass(encoder, target, label, WGPULoadOp_Clear, clear);
}

GpuRenderPassEncoder begin_loaded_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                                       std::string_view label) {
    // Under a load op the clear value is never read, so an all-zero colour is passed only to fill
    // the parameter.
    return begin_pass(encoder, target, label, WGPULoadOp_Load, WGPUColor{});
}
