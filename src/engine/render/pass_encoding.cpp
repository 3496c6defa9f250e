#include "engine/render/pass_encoding.h"

#include "engine/gpu/render_pass.h"

void encode_phase_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                       const PhasePassDraw& draw) {
    GpuRenderPassEncoder pass = begin_cleared_pass(encoder, target, draw.label);
    wgpuRenderPassEncoderSetPipeline(pass.get(), draw.pipeline);
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, draw.uniform_bind_group, 0, nullptr);
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, draw.input_bind_group, 0, nullptr);
    const float fade = draw.fade;
    // The fade reaches the picture only here: the pipeline blends with this constant against the
    // black the pass was cleared to.
    const WGPUColor constant{fade, fade, fade, fade};
    wgpuRenderPassEncoderSetBlendConstant(pass.get(), &constant);
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
}

void encode_copy_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                      WGPURenderPipeline copy_pipeline, WGPUBindGroup copy_bind_group) {
    // The clear is what shows as the letterbox bars.
    GpuRenderPassEncoder pass = begin_cleared_pass(encoder, target, kCopyPassLabel);
    wgpuRenderPassEncoderSetPipeline(pass.get(), copy_pipeline);
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, copy_bind_group, 0, nullptr);
    wgpuRenderPassEncoderDraw(pass.get(), 6, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
}
