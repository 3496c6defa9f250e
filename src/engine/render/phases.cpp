#include "engine/render/phases.h"

#include <cstdio>

#include "engine/render/builtin_shaders.h"
#include "main/store/asset_store.h"

namespace {

constexpr std::string_view kShaderFolder = "assets/shaders/";
constexpr std::string_view kFallbackShader = "assets/shaders/effect.frag.wgsl";

}  // namespace

bool is_buffer_pass(const PassDef& pass) { return pass.type == "buffer"; }

void create_buffer_targets(std::span<const PhaseDef> phases, WGPUDevice device,
                           std::uint32_t render_width, std::uint32_t render_height,
                           WGPUTextureFormat format, NamedTargets& named_targets,
                           const NamedTargets* kept) {
    for (const PhaseDef& phase : phases) {
        for (const PassDef& pass : phase.passes) {
            if (!is_buffer_pass(pass)) continue;
            if (kept != nullptr) {
                if (const auto found = kept->find(pass.id); found != kept->end()) {
                    wgpuTextureViewAddRef(found->second.get());
                    named_targets.insert_or_assign(pass.id, GpuTextureView{found->second.get()});
                    continue;
                }
            }
            // Only the view is kept; it holds the texture.
            RenderTarget target =
                create_render_target(device, render_width, render_height, format, pass.id);
            named_targets.insert_or_assign(pass.id, std::move(target.view));
        }
    }
}

std::string pass_shader_source(const AssetStore& assets, std::string_view shader) {
    std::string name(kShaderFolder);
    name += shader;
    if (auto text = assets.read_text(name)) return std::move(*text);

    std::fprintf(stderr, "Shader not found: %s\n", name.c_str());
    std::fflush(stderr);
    if (auto text = assets.read_text(kFallbackShader)) return std::move(*text);
    return std::string(FRACTAL_SHADER_WGSL);
}

std::string pass_pipeline_key(std::string_view shader, std::string_view source) {
    // A NUL cannot be part of a file name, so the two parts cannot run into each other.
    std::string key(shader);
    key += '\0';
    key += source;
    return key;
}

namespace {

GpuRenderPipeline take_over(const PassPipelines* pipelines, std::string_view key) {
    if (pipelines == nullptr) return {};
    const auto found = pipelines->find(key);
    if (found == pipelines->end()) return {};
    wgpuRenderPipelineAddRef(found->second.get());
    return GpuRenderPipeline{found->second.get()};
}

}  // namespace

std::vector<Phase> build_phases(std::span<const PhaseDef> phases,
                                const PhaseBuildContext& context) {
    std::vector<Phase> result;
    result.reserve(phases.size());
    for (const PhaseDef& def : phases) {
        Phase phase;
        phase.start = def.start;
        phase.duration = def.duration;
        phase.fade_in = def.fade_in;
        phase.fade_out = def.fade_out;
        phase.passes.reserve(def.passes.size());
        for (const PassDef& pass_def : def.passes) {
            const std::string source = pass_shader_source(*context.assets, pass_def.shader);
            const std::string key = pass_pipeline_key(pass_def.shader, source);
            Pass pass;
            pass.pipeline = take_over(context.reusable, key);
            pass.fresh = !pass.pipeline;
            if (pass.fresh) {
                // Labelled with the scene's name even when a fallback supplied the text, so
                // errors and captures point at the pass. Released at the end of the iteration:
                // the pipeline keeps it.
                const GpuShaderModule module =
                    create_wgsl_module(context.device, source, pass_def.shader);
                pass.pipeline = create_pass_pipeline(
                    context.device, context.uniform_layout, context.texture_layout,
                    context.vertex_module, module.get(), context.format, pass_def.shader);
            }
            if (context.built != nullptr && !context.built->contains(key)) {
                wgpuRenderPipelineAddRef(pass.pipeline.get());
                context.built->emplace(key, GpuRenderPipeline{pass.pipeline.get()});
            }
            pass.bind_group =
                create_pass_bind_group(context.device, context.texture_layout, pass_def.inputs,
                                       *context.named_targets, context.fallbacks);
            pass.target = is_buffer_pass(pass_def) ? pass_def.id : std::string("main");
            phase.passes.push_back(std::move(pass));
        }
        result.push_back(std::move(phase));
    }
    return result;
}
