#include "engine/render/renderer.h"

#include <chrono>
#include <span>

#include "engine/gpu/gpu_context.h"
#include "engine/render/builtin_shaders.h"
#include "engine/render/pass_contract.h"
#include "engine/render/pipeline_warmup.h"
#include "engine/render/uniform_blocks.h"
#include "engine/text/fonts.h"
#include "engine/textures/load_textures.h"
#include "main/store/asset_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::span<const std::byte> bytes_of(const auto& block) {
    return std::as_bytes(std::span(&block, 1));
}

bool any_changed(const RendererReuse& reuse, std::span<const std::string_view> names) {
    for (const std::string& changed : reuse.changed) {
        for (const std::string_view name : names) {
            if (changed == name) return true;
        }
    }
    return false;
}

}  // namespace

Renderer::Renderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format,
                   std::uint32_t render_width_px, std::uint32_t render_height_px,
                   const AssetStore& assets, const SceneConfig& scene,
                   const RendererBuildOptions& options)
    : render_width(render_width_px),
      render_height(render_height_px),
      device_(device),
      queue_(queue),
      format_(format),
      scene_(scene) {
    const NamedTargets* kept_buffers = options.kept_buffers;
    const RendererReuse* reuse = options.reuse;
    PreparedTextures* prepared_images = options.prepared_images;
    RendererSetupTimings measured;
    // The stages are contiguous, so they add up to the renderer's whole set-up.
    auto stage = Clock::now();
    // An oversized render size gets a clear report here rather than a validation error from the
    // first render-sized target.
    check_render_size_fits(device, render_width, render_height);

    const GpuSampler clamp_sampler = create_clamp_sampler(device);
    const GpuSampler repeat_sampler = create_repeat_sampler(device);
    const DummyTexture dummy = create_dummy_texture(device, queue);

    const Renderer* previous = reuse != nullptr ? reuse->previous : nullptr;
    // A previous renderer of another format or size has nothing this one could use.
    if (previous != nullptr &&
        (previous->format_ != format || previous->render_width != render_width ||
         previous->render_height != render_height)) {
        previous = nullptr;
    }
    if (prepared_images != nullptr) {
        load_textures(*prepared_images, device, queue, named_targets, &images_);
    } else {
        ImageReuse image_reuse;
        if (previous != nullptr) image_reuse = ImageReuse{&previous->images_, reuse->changed};
        load_textures(assets, device, queue, named_targets, &images_,
                      previous != nullptr ? &image_reuse : nullptr);
    }
    measured.textures_ms = ms_since(stage);

    stage = Clock::now();
    create_buffer_targets(scene.phases, device, render_width, render_height, format,
                          named_targets, kept_buffers);

    uniform_layout = create_uniform_layout(device);
    const GpuBindGroupLayout texture_layout = create_texture_layout(device);

    PhaseUniforms initial_phase_uniforms;
    initial_phase_uniforms.resolution[0] = static_cast<float>(render_width);
    initial_phase_uniforms.resolution[1] = static_cast<float>(render_height);
    uniform_buffer =
        create_uniform_buffer(device, bytes_of(initial_phase_uniforms), "Uniform Buffer");

    vertex_text_ =
        assets.read_text("assets/offscreen.wgsl").value_or(std::string(FULLSCREEN_TRIANGLE_WGSL));
    const GpuShaderModule vertex_module = create_wgsl_module(device, vertex_text_, "VS");

    PhaseBuildContext context;
    context.device = device;
    context.assets = &assets;
    context.format = format;
    context.vertex_module = vertex_module.get();
    context.uniform_layout = uniform_layout.get();
    context.texture_layout = texture_layout.get();
    context.fallbacks = InputFallbacks{dummy.view.get(), clamp_sampler.get(), repeat_sampler.get()};
    context.named_targets = &named_targets;
    // Every pass pipeline holds the "VS" module, so a new vertex text rebuilds them all.
    if (previous != nullptr && previous->vertex_text_ == vertex_text_) {
        context.reusable = &previous->pass_pipelines_;
    }
    context.built = &pass_pipelines_;
    phases = build_phases(scene.phases, context);

    main_target_view =
        create_render_target(device, render_width, render_height, format, "Offscreen Target").view;

    copy_text_ = assets.read_text("assets/blitter.wgsl").value_or(std::string(COPY_SHADER_WGSL));
    const CopyUniforms initial_copy_uniforms;
    copy_uniform_buffer =
        create_uniform_buffer(device, bytes_of(initial_copy_uniforms), "Copy Uniforms");
    const GpuBindGroupLayout copy_layout = create_copy_layout(device);
    copy_bind_group = create_copy_bind_group(device, copy_layout.get(), main_target_view.get(),
                                             clamp_sampler.get(), copy_uniform_buffer.get());
    const bool copy_fresh = previous == nullptr || previous->copy_text_ != copy_text_;
    if (copy_fresh) {
        const GpuShaderModule copy_module = create_wgsl_module(device, copy_text_, "Copy Shader");
        copy_pipeline = create_copy_pipeline(device, copy_layout.get(), copy_module.get(), format);
    } else {
        wgpuRenderPipelineAddRef(previous->copy_pipeline.get());
        copy_pipeline = GpuRenderPipeline{previous->copy_pipeline.get()};
    }

    measured.pipelines_ms = ms_since(stage);

    stage = Clock::now();
    // Both font files are read before either is parsed, so a missing second font is reported
    // even when the first one is damaged.
    const bool text_fresh = previous == nullptr || any_changed(*reuse, kFontAssetNames);
    if (!text_fresh) {
        text_renderer = previous->text_renderer;
    } else {
        text_renderer = std::make_shared<TextRenderer>(device, load_fonts(assets), render_width,
                                                       render_height, format);
    }
    overlays = scene.text_overlays;
    measured.text_ms = ms_since(stage);

    stage = Clock::now();
    WarmUpDraws draws;
    draws.device = device;
    draws.queue = queue;
    draws.format = format;
    draws.phases = phases;
    draws.uniform_layout = uniform_layout.get();
    draws.uniform_buffer = uniform_buffer.get();
    if (copy_fresh) {
        draws.copy_pipeline = copy_pipeline.get();
        draws.copy_bind_group = copy_bind_group.get();
    }
    if (text_fresh) draws.text = text_renderer.get();
    warm_up_pipelines(draws);
    measured.warm_up_ms = ms_since(stage);

    if (options.timings != nullptr) *options.timings = measured;
}

NamedTargets Renderer::buffer_targets(const SceneConfig& scene) const {
    NamedTargets buffers;
    for (const PhaseDef& phase : scene.phases) {
        for (const PassDef& pass : phase.passes) {
            const auto found = named_targets.find(pass.id);
            if (!is_buffer_pass(pass) || found == named_targets.end()) continue;
            wgpuTextureViewAddRef(found->second.get());
            buffers.insert_or_assign(pass.id, GpuTextureView{found->second.get()});
        }
    }
    return buffers;
}

WGPUTextureView Renderer::target_view(std::string_view name) const {
    if (name == "main") return main_target_view.get();
    const auto found = named_targets.find(name);
    // build_phases makes a target for every buffer name, so the fallback is only a safety net.
    return found != named_targets.end() ? found->second.get() : main_target_view.get();
}
