// The scene's phases made runnable, once, while the renderer is built: a render target for every
// buffer pass (entered into the named-target table before any bind group exists, so a pass can
// read the buffer of any pass of any phase), then per pass its shader (includes expanded) with
// the fallback chain, its own module and pipeline labelled with the shader name, and its input
// bind group. A frame then only picks a target, sets a pipeline and bind groups and draws three
// vertices.
//
// Pipelines and buffer targets come from the kit's content cache, which makes only what it does not
// hold yet: a pass whose shader text was compiled before shares that pipeline, and a buffer id
// that had a target keeps it with its picture. Phases own their passes; a pass holds its cache
// entry and owns its bind group, which keeps alive the views and samplers it refers to. Main
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/named_targets.h"
#include "engine/render/render_kit.h"
#include "main/base/shared_cache.h"
#include "main/scene/scene.h"
#include "main/store/shader_includes.h"

class AssetStore;

struct Pass {
    std::string target;  // "main", or the id of the buffer the pass renders into
    // Shared with every pass, of this scene or a later one, made of the same shader texts.
    std::shared_ptr<CachedPipeline> pipeline;
    GpuBindGroup bind_group;  // group 1: the four input channels
};

struct Phase {
    float start = 0.0f;
    float duration = 0.0f;
    float fade_in = 0.0f;
    float fade_out = 0.0f;
    std::vector<Pass> passes;
};

// True for a pass that renders into a target of its own ("buffer", exactly).
bool is_buffer_pass(const PassDef& pass);

// One render-sized target per buffer pass, entered under the pass's id (the empty name when it
// has none), replacing whatever was there: an image, or an earlier pass's buffer with that id.
// The target is the kit's for that id when it has one (an authoring reload keeps what the
// buffers hold, so feedback loops carry on), else a new one; `holds` keeps it in the cache.
void create_buffer_targets(std::span<const PhaseDef> phases, RenderKit& kit,
                           NamedTargets& named_targets, CacheHolds& holds);

// The asset "assets/shaders/<shader>" with its includes expanded through the store (which the
// compiled-in store never needs: the packer expanded them); absent when the store has no such
// text.
std::optional<ShaderExpansion> expand_pass_shader(const AssetStore& assets,
                                                  std::string_view shader);

// The WGSL text for a pass shader: the asset "assets/shaders/<shader>", includes expanded; when
// the store has no such text, the line "Shader not found: assets/shaders/<shader>" on standard
// error and "assets/shaders/effect.frag.wgsl"; when that is missing too, the built-in fractal.
// Throws ContentError with the expansion's message ("<file>:<line>: ...") when an include is
// missing or forms a cycle.
std::string pass_shader_source(const AssetStore& assets, std::string_view shader);

// What a pass pipeline is made of beyond what every pipeline of a kit shares (layouts, colour
// format): the shader name (its label, which messages and captures show), its WGSL text and the
// "VS" text. The kit's cache keeps pass pipelines under this key.
std::string pass_pipeline_key(std::string_view shader, std::string_view source,
                              std::string_view vertex_text);

// Everything build_phases shares between passes, borrowed.
struct PhaseBuildContext {
    RenderKit* kit = nullptr;
    const AssetStore* assets = nullptr;
    std::string_view vertex_text;              // what "VS" is made of
    WGPUShaderModule vertex_module = nullptr;  // "VS"
    const NamedTargets* named_targets = nullptr;
};

// One Phase per PhaseDef in scene order, each with one Pass per PassDef in order.
std::vector<Phase> build_phases(std::span<const PhaseDef> phases, const PhaseBuildContext& context);
