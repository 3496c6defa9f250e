/*
 * Builds one scene's renderer in a fixed order and times each stage as one Stopwatch lap.
 * Everything made from asset content comes through the kit's cache and is pushed into holds_. This
 * keeps the raw pointers copy_pipeline_ and text_entry_, and the handles in the phases, valid for
 * the renderer's life. warm_up sets each cached pipeline's warmed flag as it queues it. A pipeline
 * shared by several passes, or by a later renderer on the same kit, is therefore drawn only once.
 */
#include "engine/render/renderer.h"

#include <chrono>
#include <span>

#include "engine/render/builtin_shaders.h"
#include "engine/render/music_inputs.h"
#include "engine/render/pipeline_warmup.h"
#include "engine/render/uniform_blocks.h"
#include "engine/text/fonts.h"
#include "engine/textures/load_textures.h"
#include "main/base/byte_view.h"
#include "main/base/stopwatch.h"
#include "main/store/asset_store.h"

namespace {

// The copy pipeline for this copy shader text, from the cache or made now.
std::shared_ptr<CachedPipeline> copy_pipeline_for(RenderKit& kit, const std::string& text) {
    // Keyed by the full copy shader text alone; the module is released once the pipeline exists.
    return kit.cache().copy_pipelines.find_or_make(text, [&] {
        const GpuShaderModule module = create_wgsl_module(kit.device(), text, "Copy Shader");
        return CachedPipeline{
            create_copy_pipeline(kit.device(), kit.copy_layout(), module.get(), kit.format())};
    });
}

// The text renderer for the fonts' current files, from the cache or made now. Both files are
// read before either is parsed, so a missing second font is reported even when the first one is
// damaged.
std::shared_ptr<CachedTextRenderer> text_renderer_for(RenderKit& kit, const AssetStore& assets) {
    // The key is built from every font byte, so an edited font file gives a new renderer. For
    // example, files of 3 and 5 bytes give "3:" plus the 3 bytes, then "5:" plus the 5 bytes.
    std::vector<std::vector<std::uint8_t>> files = read_font_files(assets);
    std::string key;
    for (const std::vector<std::uint8_t>& file : files) {
        // Each file behind its length, so two pairs of files never make the same key.
        key += std::to_string(file.size());
        key += ':';
        key.append(reinterpret_cast<const char*>(file.data()), file.size());
    }
    // files is moved into parse_fonts only inside the lambda, so on a cache hit the bytes are read
    // but never parsed.
    return kit.cache().text_renderers.find_or_make(std::move(key), [&] {
        return CachedTextRenderer{
            std::make_unique<TextRenderer>(kit.device(), parse_fonts(std::move(files)),
                                           kit.size().width(), kit.size().height(), kit.format())};
    });
}

}  // namespace

Renderer::Renderer(RenderKit& kit, const AssetStore& assets, const SceneConfig& scene,
                   const RendererBuildOptions& options)
    : kit_(kit), scene_(scene) {
    const WGPUDevice device = kit.device();
    const RenderSize size = kit.size();
    RendererSetupTimings measured;
    // The stages are contiguous, so they add up to the renderer's whole set-up.
    Stopwatch stage;
    // Images enter named_targets_ first, so the buffer targets entered next replace any image that
    // has the same name.
    const ImageLoad image_load{&kit.cache().images, &holds_, options.undecodable_images};
    if (options.prepared_images != nullptr) {
        load_textures(*options.prepared_images, device, kit.queue(), named_targets_, image_load);
    } else {
        load_textures(assets, device, kit.queue(), named_targets_, image_load);
    }
    measured.textures_ms = stage.lap_ms();
    if (options.stage_done) options.stage_done("images");

    create_buffer_targets(scene.phases, kit, named_targets_, holds_);
    // Runs after images and buffers, so its try_emplace leaves their entries in place.
    enter_music_inputs(scene, options.music_analysis);

    // Only the resolution is set here; every other field starts at its default value.
    PhaseUniforms initial_phase_uniforms;
    initial_phase_uniforms.resolution[0] = static_cast<float>(size.width());
    initial_phase_uniforms.resolution[1] = static_cast<float>(size.height());
    uniform_buffer_ =
        create_uniform_buffer(device, bytes_of(initial_phase_uniforms), "Uniform Buffer");

    // A missing offscreen.wgsl means the built-in triangle text. That text is part of every pass
    // pipeline key, so changing it remakes every pass pipeline.
    const std::string vertex_text =
        assets.read_text("assets/offscreen.wgsl").value_or(std::string(FULLSCREEN_TRIANGLE_WGSL));
    PhaseBuildContext context;
    context.kit = &kit;
    context.assets = &assets;
    // A string_view into the local vertex_text, which lives until the end of the constructor, past
    // build_phases.
    context.vertex_text = vertex_text;
    context.vertex_module = kit.vertex_module(vertex_text, holds_);
    context.named_targets = &named_targets_;
    // After the buffer targets and music inputs, because each pass bind group looks its inputs up
    // in named_targets_.
    phases_ = build_phases(scene.phases, context);

    // Made fresh for each renderer, not taken from the cache.
    main_target_view_ =
        create_render_target(device, {size.width(), size.height(), kit.format()},
                             "Offscreen Target")
            .view;

    const std::string copy_text =
        assets.read_text("assets/blitter.wgsl").value_or(std::string(COPY_SHADER_WGSL));
    const CopyUniforms initial_copy_uniforms;
    copy_uniform_buffer_ =
        create_uniform_buffer(device, bytes_of(initial_copy_uniforms), "Copy Uniforms");
    copy_bind_group_ =
        create_copy_bind_group(device, kit.copy_layout(), main_target_view_.get(),
                               kit.clamp_sampler(), copy_uniform_buffer_.get());
    // copy_pipeline_ points into the shared entry, which the hold pushed just after keeps alive.
    std::shared_ptr<CachedPipeline> copy = copy_pipeline_for(kit, copy_text);
    copy_pipeline_ = copy.get();
    holds_.push_back(std::move(copy));
    measured.pipelines_ms = stage.lap_ms();
    if (options.stage_done) options.stage_done("pipelines");

    std::shared_ptr<CachedTextRenderer> text = text_renderer_for(kit, assets);
    text_entry_ = text.get();
    holds_.push_back(std::move(text));
    overlays_ = scene.text_overlays;
    measured.text_ms = stage.lap_ms();
    if (options.stage_done) options.stage_done("fonts");

    // Last, once every pipeline and bind group it draws with exists; its lap is recording and
    // submitting only.
    warm_up();
    measured.warm_up_ms = stage.lap_ms();

    // Written only when construction gets this far; if an earlier stage throws, *options.timings
    // is left as it was.
    if (options.timings != nullptr) *options.timings = measured;
}

Renderer::~Renderer() = default;

void Renderer::enter_music_inputs(const SceneConfig& scene, MusicAnalysis* analysis) {
    auto inputs = std::make_unique<MusicInputs>(kit_.device(), scene, analysis);
    // If the scene uses neither input, the object is dropped and nothing is entered.
    if (!inputs->any()) return;
    // Reserved names only: an image or a buffer that goes by one of them wins.
    if (inputs->music_view() != nullptr) {
        named_targets_.try_emplace(std::string(kMusicInputName),
                                   GpuTextureView::shared_from(inputs->music_view()));
    }
    if (inputs->tracks_view() != nullptr) {
        named_targets_.try_emplace(std::string(kTracksInputName),
                                   GpuTextureView::shared_from(inputs->tracks_view()));
    }
    music_inputs_ = std::move(inputs);
}

void Renderer::warm_up() {
    WarmUpDraws draws;
    draws.device = kit_.device();
    draws.queue = kit_.queue();
    draws.format = kit_.format();
    draws.uniform_layout = kit_.uniform_layout();
    draws.uniform_buffer = uniform_buffer_.get();
    // Pipelines the cache made earlier were drawn when they were made.
    for (const Phase& phase : phases_) {
        for (const Pass& pass : phase.passes) {
            // When two passes share a pipeline, the first one sets warmed and the second one skips
            // it.
            if (pass.pipeline->warmed) continue;
            draws.passes.push_back({pass.pipeline->pipeline.get(), pass.bind_group.get()});
            pass.pipeline->warmed = true;
        }
    }
    if (!copy_pipeline_->warmed) {
        draws.copy_pipeline = copy_pipeline_->pipeline.get();
        draws.copy_bind_group = copy_bind_group_.get();
        copy_pipeline_->warmed = true;
    }
    if (!text_entry_->warmed) {
        draws.text = text_entry_->renderer.get();
        text_entry_->warmed = true;
    }
    // Called even when nothing is new; warm_up_pipelines then returns without submitting anything.
    warm_up_pipelines(draws);
}

WGPUTextureView Renderer::target_view(std::string_view name) const {
    // "main" is checked first, so a named target called "main" is never returned here.
    if (name == "main") return main_target_view_.get();
    const auto found = named_targets_.find(name);
    // build_phases makes a target for every buffer name, so the fallback is only a safety net.
    return found != named_targets_.end() ? found->second.get() : main_target_view_.get();
}
