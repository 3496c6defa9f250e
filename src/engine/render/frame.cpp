// Renderer: one frame for a demo time (the construction is in renderer.cpp).
#include <span>

#include "engine/render/frame_clear.h"
#include "engine/render/music_inputs.h"
#include "engine/render/pass_contract.h"
#include "engine/render/pass_encoding.h"
#include "engine/render/renderer.h"
#include "engine/render/uniform_blocks.h"
#include "engine/text/text_overlays.h"
#include "engine/timeline/letterbox.h"

FramePlan Renderer::encode_offscreen(WGPUCommandEncoder encoder, float demo_time) {
    FramePlan plan;
    plan.demo_time = demo_time;
    plan.active = select_active_phase(std::span<const Phase>(phases_), demo_time);
    if (!plan.active) return plan;

    if (music_inputs_) music_inputs_->write(kit_.queue(), demo_time);

    // Sampled once and shared by both uniform blocks: the two samples would be identical.
    plan.effects = evaluate_post_effects(scene_.post_processing, demo_time);

    PhaseUniforms uniforms;
    uniforms.resolution[0] = static_cast<float>(size().width());
    uniforms.resolution[1] = static_cast<float>(size().height());
    uniforms.time = plan.active->phase_time;
    uniforms.effect1 = plan.effects.effect1;
    // Queue writes land before the frame's submission, so every pass sees these values.
    wgpuQueueWriteBuffer(kit_.queue(), uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);

    // The command encoder holds its own reference once the bind group is set.
    const GpuBindGroup uniform_bind_group =
        create_uniform_bind_group(kit_.device(), kit_.uniform_layout(), uniform_buffer_.get());
    for (const Pass& pass : phases_[plan.active->index].passes) {
        encode_phase_pass(encoder, target_view(pass.target),
                          {pass.target, pass.pipeline->pipeline.get(), uniform_bind_group.get(),
                           pass.bind_group.get(), plan.active->fade});
    }
    // After the passes, so the text lies over the picture and is letterboxed with it.
    draw_text_overlays(text_renderer(), overlays_,
                       {kit_.device(), kit_.queue(), encoder,
                        {main_target_view_.get(), size().width(), size().height()}},
                       demo_time);
    return plan;
}

void Renderer::write_copy_uniforms(const FramePlan& plan, const FrameTarget& target) {
    if (!plan.active) return;
    const CopyScale scale =
        letterbox_scale(target.width, target.height, size().width(), size().height());
    CopyUniforms uniforms;
    uniforms.scale[0] = scale.x;
    uniforms.scale[1] = scale.y;
    uniforms.time = plan.demo_time;
    uniforms.effect1 = plan.effects.effect1;
    uniforms.effect2 = plan.effects.effect2;
    uniforms.padding = 0.0f;
    wgpuQueueWriteBuffer(kit_.queue(), copy_uniform_buffer_.get(), 0, &uniforms, sizeof uniforms);
}

void Renderer::encode_final_pass(WGPUCommandEncoder encoder, const FramePlan& plan,
                                 WGPUTextureView target) const {
    if (!plan.active) {
        encode_clear_pass(encoder, target, kClearPassLabel);
        return;
    }
    encode_copy_pass(encoder, target, copy_pipeline_->pipeline.get(), copy_bind_group_.get());
}

void Renderer::encode_frame(WGPUCommandEncoder encoder, float demo_time,
                            const FrameTarget& target) {
    const FramePlan plan = encode_offscreen(encoder, demo_time);
    write_copy_uniforms(plan, target);
    encode_final_pass(encoder, plan, target.view);
}
