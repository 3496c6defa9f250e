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
void create_buffer_targets(std::span<const PhaseDef> phases, WGPUDevice device,
                           std::uint32_t render_width, std::uint32_t render_height,
                           WGPUTextureFormat format, NamedTargets& named_targets);

// The WGSL text for a pass shader: the asset "assets/shaders/<shader>"; when the store has no
// such text, the line "Shader not found: assets/shaders/<shader>" on standard error and
// "assets/shaders/effect.frag.wgsl"; when that is missing too, the built-in fractal.
std::string pass_shader_source(const AssetStore& assets, std::string_view shader);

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
};

// One Phase per PhaseDef in scene order, each with one Pass per PassDef in order.
std::vector<Phase> build_phases(std::span<const PhaseDef> phases, const PhaseBuildContext& context);
