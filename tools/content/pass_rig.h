// PassRig: the demo's pass pipelines and copy pipeline rebuilt on a headless device, so shader
// assets can be compiled, checked against the bind group layouts and rendered without a window.
// The shader contract test and the shader preview tool share it.
//
// It mirrors the demo's set-up: group 0 = one uniform buffer (fragment stage), group 1 = four
// channels of texture (binding 2k) + filtering sampler (2k + 1); vertex stage from the given
// full-screen-triangle source; colour target in the surface format with the constant blend that
// fades a pass from black; the copy pipeline with its three-entry layout. Inputs a caller leaves
// empty get the 1 x 1 opaque black dummy texture with the clamp sampler, as in the demo.
//
// Borrows the HeadlessGpu (it must outlive the rig); returns owners for what callers keep.
// Single-threaded.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/headless_gpu.h"

// The 16-byte phase uniform block every pass shader reads.
struct PhaseUniformBlock {
    float resolution_x = 0.0f;
    float resolution_y = 0.0f;
    float time = 0.0f;
    float effect1 = 0.0f;
};
static_assert(sizeof(PhaseUniformBlock) == 16);

// The 24-byte copy uniform block the copy shader reads.
struct CopyUniformBlock {
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float time = 0.0f;
    float effect1 = 0.0f;
    float effect2 = 0.0f;
    float padding = 0.0f;
};
static_assert(sizeof(CopyUniformBlock) == 24);

// The window surface's format on the demo's platforms; every pass and copy target uses it.
inline constexpr WGPUTextureFormat kRigTargetFormat = WGPUTextureFormat_BGRA8UnormSrgb;
inline constexpr std::size_t kRigChannels = 4;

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

    // Clears `target` to opaque black and draws one pass into it with blend constant `fade`.
    // `inputs[k]` null means "channel k unused" (dummy texture, clamp sampler). Returns the
    // validation error of recording the pass ("" if none).
    std::string draw_pass(WGPURenderPipeline pipeline, WGPUTextureView target,
                          const PhaseUniformBlock& uniforms,
                          const std::array<WGPUTextureView, kRigChannels>& inputs,
                          float fade) const;

    // Clears `target` to opaque black and draws the 6-vertex copy quad sampling `source`.
    std::string draw_copy(WGPURenderPipeline pipeline, WGPUTextureView source,
                          WGPUTextureView target, const CopyUniformBlock& uniforms) const;

    // An "rgba8unorm" image texture with its full mip chain (2 x 2 box filter), as the demo's
    // image textures are sampled: bytes as stored, no sRGB decoding.
    GpuTexture upload_image(uint32_t width, uint32_t height,
                            std::span<const uint8_t> rgba) const;

private:
    GpuBindGroupLayout create_layout(std::span<const WGPUBindGroupLayoutEntry> entries,
                                     std::string_view label) const;

    const HeadlessGpu& gpu_;
    GpuShaderModule vertex_module_;
    GpuSampler clamp_sampler_;
    GpuSampler repeat_sampler_;
    GpuTexture dummy_texture_;
    GpuTextureView dummy_view_;
    GpuBindGroupLayout uniform_layout_;
    GpuBindGroupLayout texture_layout_;
    GpuBindGroupLayout copy_layout_;
};

// Full view of a texture with default settings.
GpuTextureView default_view(WGPUTexture texture);

// Converts BGRA texels read back from a target into RGB triples (for image files).
std::vector<uint8_t> bgra_to_rgb(std::span<const uint8_t> bgra);
