/*
 * Turns the scene's phase and pass definitions into GPU objects. create_buffer_targets fills the
 * named-target table with one target per buffer pass. build_phases then takes each pass in turn:
 * it resolves the shader text through pass_shader_source, gets or makes the pipeline under
 * pass_pipeline_key, and binds the pass inputs against that table. create_buffer_targets must
 * therefore run first. The kit's content cache is the only state these calls share; whatever it
 * already holds is reused, not made again.
 */
#include "engine/render/phases.h"

#include <cstdio>

#include "engine/render/builtin_shaders.h"
#include "main/base/content_error.h"
#include "main/store/asset_store.h"

namespace {

// Looked up in the same include folder when a pass names a shader the store lacks; if this is
// missing as well, the compiled-in fractal text is used.
constexpr std::string_view kFallbackShader = "effect.frag.wgsl";

}  // namespace

bool is_buffer_pass(const PassDef& pass) { return pass.type == "buffer"; }

void create_buffer_targets(std::span<const PhaseDef> phases, RenderKit& kit,
                           NamedTargets& named_targets, CacheHolds& holds) {
    for (const PhaseDef& phase : phases) {
        for (const PassDef& pass : phase.passes) {
            if (!is_buffer_pass(pass)) continue;
            // find_or_make runs the lambda only when the cache has nothing under pass.id. Two
            // buffer passes with the same id, in one phase or in different phases, therefore get
            // one shared target.
            std::shared_ptr<RenderTarget> target =
                kit.cache().buffer_targets.find_or_make(pass.id, [&] {
                    return create_render_target(
                        kit.device(), {kit.size().width(), kit.size().height(), kit.format()},
                        pass.id);
                });
            // insert_or_assign, unlike the try_emplace used for the music inputs, so a buffer
            // overrides an image entered earlier under the same name.
            named_targets.insert_or_assign(pass.id, target->view.share());
            // Pushed on a cache hit too, so drop_unused after a reload keeps every target this
            // scene still uses.
            holds.push_back(std::move(target));
        }
    }
}

std::optional<ShaderExpansion> expand_pass_shader(const AssetStore& assets,
                                                  std::string_view shader) {
    // The folder and the name are joined with no separator added, so a pass shader "a.wgsl" is
    // read as the folder constant followed directly by "a.wgsl".
    std::string name(kShaderIncludeFolder);
    name += shader;
    const std::optional<std::string> text = assets.read_text(name);
    if (!text) return std::nullopt;
    // Included files are read from the same store under the names the expander passes in; the
    // outer name is given so its messages can point at that file.
    return expand_shader_includes(
        name, *text, [&](std::string_view included) { return assets.read_text(included); });
}

std::string pass_shader_source(const AssetStore& assets, std::string_view shader) {
    std::optional<ShaderExpansion> expansion = expand_pass_shader(assets, shader);
    if (!expansion) {
        // %.*s with explicit lengths, because a string_view need not end in NUL; the flush makes
        // the line appear at once.
        std::fprintf(stderr, "Shader not found: %.*s%.*s\n",
                     static_cast<int>(kShaderIncludeFolder.size()), kShaderIncludeFolder.data(),
                     static_cast<int>(shader.size()), shader.data());
        std::fflush(stderr);
        expansion = expand_pass_shader(assets, kFallbackShader);
    }
    // Reached only when neither the named shader nor the fallback file is in the store; the
    // built-in text is used as it is, with no include expansion.
    if (!expansion) return std::string(FRACTAL_SHADER_WGSL);
    // A file that was found but whose includes failed is a content error even when it is the
    // fallback file; no further fallback applies.
    if (!expansion->shader) throw ContentError(expansion->error);
    return std::move(expansion->shader->text);
}

std::string pass_pipeline_key(std::string_view shader, std::string_view source,
                              std::string_view vertex_text) {
    // A NUL cannot be part of a file name or of WGSL, so the parts cannot run into each other.
    std::string key(shader);
    key += '\0';
    key += source;
    key += '\0';
    key += vertex_text;
    return key;
}

namespace {

// The pipeline of a pass with this shader, from the cache or made now.
std::shared_ptr<CachedPipeline> pass_pipeline(const PhaseBuildContext& context,
                                              const std::string& shader,
                                              const std::string& source) {
    RenderKit& kit = *context.kit;
    // The key includes the shader name, so two passes with identical text but different names get
    // separate pipelines, each labelled with its own name.
    return kit.cache().pass_pipelines.find_or_make(
        pass_pipeline_key(shader, source, context.vertex_text), [&] {
            // Labelled with the scene's name even when a fallback supplied the text, so errors
            // and captures point at the pass. Released at the end: the pipeline keeps it.
            const GpuShaderModule module = create_wgsl_module(kit.device(), source, shader);
            return CachedPipeline{
                create_pass_pipeline(kit.device(), {shader, kit.uniform_layout(),
                                                    kit.texture_layout(), context.vertex_module,
                                                    module.get(), kit.format()})};
        });
}

}  // namespace

std::vector<Phase> build_phases(std::span<const PhaseDef> phases,
                                const PhaseBuildContext& context) {
    RenderKit& kit = *context.kit;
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
            Pass pass;
            // The source is read before the key is built, so an edited shader file gives a new key
            // and a new pipeline, while unchanged text hits the cache.
            pass.pipeline = pass_pipeline(context, pass_def.shader,
                                          pass_shader_source(*context.assets, pass_def.shader));
            // Not cached: each pass gets its own bind group, built from the named-target table as
            // it stands now, so every buffer target must already be in it.
            pass.bind_group =
                create_pass_bind_group(kit.device(), kit.texture_layout(), pass_def.inputs,
                                       *context.named_targets, kit.fallbacks());
            // A pass that is not a buffer pass always renders into "main", whatever id it carries.
            pass.target = is_buffer_pass(pass_def) ? pass_def.id : std::string("main");
            phase.passes.push_back(std::move(pass));
        }
        result.push_back(std::move(phase));
    }
    return result;
}
