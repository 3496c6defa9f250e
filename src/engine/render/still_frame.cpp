/*
 * Clears the feedback buffers, then draws a fixed run-up of frames so that a still does not depend
 * on earlier drawing. Both steps use the local encoder and submit helpers: each call finishes one
 * encoder into one command buffer and submits it alone. Separately, converts read-back texels from
 * BGRA to RGBA order.
 */
#include "engine/render/still_frame.h"

#include <utility>

#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/render_pass.h"
#include "engine/gpu/webgpu_string.h"
#include "engine/render/phases.h"
#include "engine/render/renderer.h"
#include "main/scene/scene.h"

namespace {

GpuCommandEncoder create_encoder(WGPUDevice device, std::string_view label) {
    WGPUCommandEncoderDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    return GpuCommandEncoder{wgpuDeviceCreateCommandEncoder(device, &descriptor)};
}

void submit(WGPUQueue queue, const GpuCommandEncoder& encoder) {
    WGPUCommandBufferDescriptor descriptor{};
    descriptor.label = wgpu_string("Still Commands");
    const GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder.get(), &descriptor)};
    const WGPUCommandBuffer raw = commands.get();
    // The wrapper still owns the command buffer; only its raw handle goes into the one-element
    // array the queue takes.
    wgpuQueueSubmit(queue, 1, &raw);
}

}  // namespace

void clear_buffer_targets(WGPUDevice device, WGPUQueue queue, const Renderer& renderer,
                          const SceneConfig& scene) {
    // Every buffer clear shares this one encoder and one submission; a scene without buffer passes
    // still submits an empty command buffer.
    const GpuCommandEncoder encoder = create_encoder(device, "Buffer Clear Encoder");
    for (const PhaseDef& phase : scene.phases) {
        for (const PassDef& pass : phase.passes) {
            if (!is_buffer_pass(pass)) continue;
            // A pass that is ended right after it begins only applies its transparent-black clear
            // to the target.
            const GpuRenderPassEncoder clear =
                begin_cleared_pass(encoder.get(), renderer.target_view(pass.id),
                                   "Buffer Clear Pass", WGPUColor{0.0, 0.0, 0.0, 0.0});
            wgpuRenderPassEncoderEnd(clear.get());
        }
    }
    submit(queue, encoder);
}

void render_still(WGPUDevice device, WGPUQueue queue, Renderer& renderer, const SceneConfig& scene,
                  double seconds, const FrameTarget& target) {
    clear_buffer_targets(device, queue, renderer, scene);
    // With 6 run-up frames and seconds = 2.0, k runs 5..0, so t goes 1.9167, 1.9333, … 2.0; the
    // last frame, drawn at exactly `seconds`, is the one left in `target`.
    for (int k = kStillRunUpFrames - 1; k >= 0; --k) {
        const double t = seconds - k * kStillFrameSeconds;
        const GpuCommandEncoder encoder = create_encoder(device, "Still Frame Encoder");
        renderer.encode_frame(encoder.get(), static_cast<float>(t), target);
        submit(queue, encoder);
    }
}

std::vector<std::uint8_t> rgba_from_bgra(std::vector<std::uint8_t> bgra) {
    // Swapping bytes 0 and 2 turns B,G,R,A into R,G,B,A; the loop stops at the last whole texel,
    // so trailing bytes short of four stay as they are.
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    return bgra;
}
