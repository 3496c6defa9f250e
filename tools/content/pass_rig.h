// PassRig: the engine's pass contract on a headless device, for shader work without the demo:
// it holds a render kit, the demo's shared objects (samplers, dummy texture, "Common Layout",
// "Texture Layout", "Copy BG Layout"), and the vertex module, and draws one pass or one copy at a time
// with the engine's own pipeline builder, input-binding rule and pass encoding, catching
// validation errors instead of aborting. The shader contract test and the shader preview tool
// share it.
//
// Inputs are named, as in a scene: add_input() enters a view under a name, and a draw binds the
// names it is given exactly as a pass's `inputs` are bound (unknown names get the dummy).
// Borrows the HeadlessGpu (it must outlive the rig). Single-threaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/headless_gpu.h"
#include "engine/gpu/named_targets.h"
#include "engine/render/pass_contract.h"
#include "engine/render/render_kit.h"
#include "engine/render/uniform_blocks.h"
#include "engine/textures/rgba_image.h"

// The window surface's format on the demo's platforms; every pass and copy target uses it.
inline constexpr WGPUTextureFormat kRigTargetFormat = WGPUTextureFormat_BGRA8UnormSrgb;

// One pipeline, or the validation error that stopped it (then `pipeline` is unusable).
struct RigPipeline {
    GpuRenderPipeline pipeline;
    std::string error;
};

class PassRig {
public:
    PassRig(const HeadlessGpu& gpu, std::string_view vertex_wgsl);

    // The pipeline a pass with this fragment shader gets in the demo.
    RigPipeline build_pass(std::string_view fragment_wgsl, std::string_view label) const;
    // The copy pipeline with this copy shader (both stages from one module).
    RigPipeline build_copy(std::string_view copy_wgsl) const;

    // Enters `view` (the rig takes a reference of its own) under `name` for later draws.
    void add_input(std::string name, WGPUTextureView view);

    // Clears `target` and draws one pass into it with blend constant `fade`, binding `inputs` by
    // name. Returns the validation error of recording the pass ("" if none).
    std::string draw_pass(WGPURenderPipeline pipeline, WGPUTextureView target,
                          const PhaseUniforms& uniforms, std::span<const std::string> inputs,
                          float fade) const;

    // Clears `target` and draws the copy quad sampling `source` with the clamp sampler.
    std::string draw_copy(WGPURenderPipeline pipeline, WGPUTextureView source,
                          WGPUTextureView target, const CopyUniforms& uniforms) const;

    // The texture the demo makes of this picture ("rgba8unorm", sampled as stored, with the same
    // mip chain), as a view ready for add_input.
    GpuTextureView upload_image(RgbaImage image, std::string_view label) const;

private:
    const HeadlessGpu& gpu_;
    // The rig draws into whatever targets it is handed, so its kit's render size is never used.
    RenderKit kit_;
    GpuShaderModule vertex_module_;
    NamedTargets inputs_;
};

// Full view of a texture with default settings.
GpuTextureView default_view(WGPUTexture texture);

// Converts BGRA texels read back from a target into RGB triples (for image files).
std::vector<uint8_t> bgra_to_rgb(std::span<const uint8_t> bgra);
