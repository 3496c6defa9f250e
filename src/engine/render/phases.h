// The scene's phases made runnable, once, while the renderer is built: a render target for every
// buffer pass (entered into the named-target table before any bind group exists, so a pass can
// read the buffer of any pass of any phase), then per pass its shader with the fallback chain,
// its own module and pipeline labelled with the shader name, and its input bind group. A frame
// then only picks a target, sets a pipeline and bind groups and draws three vertices.
//
// Phases own their passes; a pass owns its pipeline and bind group, which keep alive the module,
// layout, views and samplers they refer to. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/render/named_targets.h"
#include "engine/render/pass_contract.h"
#include "main/scene/scene.h"

class AssetStore;

struct Pass {
    std::string target;  // "main", or the id of the buffer the pass renders into
    GpuRenderPipeline pipeline;
    GpuBindGroup bind_group;  // group 1: the four input channels
    // Built for this renderer rather than taken over from an earlier one: it still needs its
    // warm-up draw.
    bool fresh = true;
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
// `kept`: buffer targets of an earlier renderer of the same render size and format, by id; a
// pass whose id is there shares that target instead of a new one, so an authoring reload keeps
// what the buffers hold (feedback loops carry on).
void create_buffer_targets(std::span<const PhaseDef> phases, WGPUDevice device,
                           std::uint32_t render_width, std::uint32_t render_height,
                           WGPUTextureFormat format, NamedTargets& named_targets,
                           const NamedTargets* kept = nullptr);

// The WGSL text for a pass shader: the asset "assets/shaders/<shader>"; when the store has no
// such text, the line "Shader not found: assets/shaders/<shader>" on standard error and
// "assets/shaders/effect.frag.wgsl"; when that is missing too, the built-in fractal.
std::string pass_shader_source(const AssetStore& assets, std::string_view shader);

// Pass pipelines by what they are made of (see pass_pipeline_key), so an authoring reload takes
// over the pipelines whose shader did not change instead of compiling them again.
using PassPipelines = std::map<std::string, GpuRenderPipeline, std::less<>>;

// The shader name (the pipeline's label) and its WGSL text. The rest of what a pass pipeline is
// made of (the "VS" text, the layouts, the colour format) is the same for every pass of a
// renderer, and a renderer offers its pipelines only to one that shares it.
std::string pass_pipeline_key(std::string_view shader, std::string_view source);

// Everything build_phases shares between passes, borrowed.
struct PhaseBuildContext {
    WGPUDevice device = nullptr;
    const AssetStore* assets = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUShaderModule vertex_module = nullptr;  // "VS"
    WGPUBindGroupLayout uniform_layout = nullptr;
    WGPUBindGroupLayout texture_layout = nullptr;
    InputFallbacks fallbacks;  // dummy view, clamp and repeat samplers
    const NamedTargets* named_targets = nullptr;
    // Optional: pipelines an earlier renderer built with the same vertex text, layouts and
    // format; a pass whose key is there shares that pipeline (and is not fresh).
    const PassPipelines* reusable = nullptr;
    // Optional: receives a reference to every pass pipeline under its key.
    PassPipelines* built = nullptr;
};

// One Phase per PhaseDef in scene order, each with one Pass per PassDef in order.
std::vector<Phase> build_phases(std::span<const PhaseDef> phases, const PhaseBuildContext& context);
