#include "engine/render/pipeline_warmup.h"

#include "engine/gpu/render_pass.h"
#include "engine/render/pass_contract.h"
#include "engine/render/pass_encoding.h"
#include "engine/text/text_renderer.h"

namespace {

// Large enough for the rasteriser's whole-tile path as well as its edge path (64 x 64 tiles on
// llvmpipe), small enough to cost nothing.
constexpr std::uint32_t kScratchSize = 64;

}  // namespace

void warm_up_pipelines(const WarmUpDraws& draws) {
    if (draws.passes.empty() && draws.copy_pipeline == nullptr && draws.text == nullptr) return;

    const RenderTarget scratch = create_render_target(
        draws.device, {kScratchSize, kScratchSize, draws.format}, "Warm-up Target");
    const GpuBindGroup uniform_bind_group =
        create_uniform_bind_group(draws.device, draws.uniform_layout, draws.uniform_buffer);
    GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(draws.device, nullptr)};
    for (const WarmUpPass& pass : draws.passes) {
        encode_phase_pass(encoder.get(), scratch.view.get(),
                          {"Warm-up Pass", pass.pipeline, uniform_bind_group.get(),
                           pass.bind_group, 1.0f});
    }
    if (draws.copy_pipeline != nullptr) {
        encode_copy_pass(encoder.get(), scratch.view.get(), draws.copy_pipeline,
                         draws.copy_bind_group);
    }
    if (draws.text != nullptr) {
        // Loaded, as the frame's text pass is: the overlays draw over the finished picture.
        const GpuRenderPassEncoder pass =
            begin_loaded_pass(encoder.get(), scratch.view.get(), "Warm-up Text Pass");
        draws.text->draw_invisible(draws.device, pass.get());
        wgpuRenderPassEncoderEnd(pass.get());
    }
    const GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder.get(), nullptr)};
    const WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(draws.queue, 1, &raw);
}
