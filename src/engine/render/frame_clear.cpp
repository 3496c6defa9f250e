/*
 * Provides a pass that only clears its target and a whole frame made of that pass.
 * render_clear_frame acquires the surface texture, clears it, submits the commands and presents,
 * in that order.
 */
#include "engine/render/frame_clear.h"

#include "engine/gpu/gpu_context.h"
#include "engine/gpu/surface_texture.h"
#include "engine/gpu/render_pass.h"

void encode_clear_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                       std::string_view label) {
    GpuRenderPassEncoder pass = begin_cleared_pass(encoder, target, label);
    wgpuRenderPassEncoderEnd(pass.get());
}

bool render_clear_frame(GpuContext& context) {
    auto frame = acquire_surface_texture(context);
    // When no surface texture can be had, nothing is encoded, submitted or presented.
    if (!frame) return false;

    GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(context.device(), nullptr)};
    encode_clear_pass(encoder.get(), frame->view.get(), kClearPassLabel);
    GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder.get(), nullptr)};
    const WGPUCommandBuffer raw = commands.get();
    // Submitted before presenting so the presented image holds the clear.
    wgpuQueueSubmit(context.queue(), 1, &raw);
    present_surface_texture(context, std::move(*frame));
    return true;
}
