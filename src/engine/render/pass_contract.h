// The contract between the renderer and every shader it runs, in one place: the two samplers, the
// 1 x 1 opaque black dummy texture, the bind group layouts ("Common Layout" = group 0 of a pass,
// "Texture Layout" = its four input channels, "Copy BG Layout" = the copy), the uniform buffers,
// the rule that fills a pass's eight input bindings, and one builder for every full-screen
// pipeline (pass and copy alike).
//
// Each function creates one labelled object and returns its owner; the caller decides what to keep
// (the render kit keeps the layouts and, in its content cache, the pipelines; a show keeps its
// buffers and bind groups; a bind group or pipeline holds what it refers to). Shader and pipeline
// errors go to the device's error record (thrown by the next check) or to an error scope. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/named_targets.h"

inline constexpr std::size_t kInputChannels = 4;

// Accompanies the dummy texture in unused channels and samples the main target in the copy:
// clamp-to-edge, linear, nearest mipmap, no anisotropy.
GpuSampler create_clamp_sampler(WGPUDevice device);
// Accompanies every input a pass names: repeat in u and v, trilinear, anisotropy 16.
GpuSampler create_repeat_sampler(WGPUDevice device);

// "Dummy Texture": 1 x 1 rgba8unorm holding (0, 0, 0, 255), uploaded through `queue`.
struct DummyTexture {
    GpuTexture texture;
    GpuTextureView view;
};
DummyTexture create_dummy_texture(WGPUDevice device, WGPUQueue queue);

// A render-sized colour target (main target or buffer target): one level, render attachment and
// texture binding, in the colour format of the whole renderer. `extra_usage` is for tests that
// read a target back; the demo passes none.
struct RenderTarget {
    GpuTexture texture;
    GpuTextureView view;
};
// The size and format of a 2D single-level texture.
struct TextureShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
};
RenderTarget create_render_target(WGPUDevice device, const TextureShape& shape,
                                  std::string_view label,
                                  WGPUTextureUsage extra_usage = WGPUTextureUsage_None);

// A 2D single-level texture for `usage` and its default view, labelled `label`: what the render
// targets, the dummy texture and the music inputs are made as.
RenderTarget create_texture_and_view(WGPUDevice device, const TextureShape& shape,
                                     WGPUTextureUsage usage, std::string_view label);

// Writes `texels` (rows of the texture's width in texels of `texel_bytes` each, unpadded) over
// the whole of `texture`'s level 0 through `queue`; the write lands before the next submission.
void write_whole_texture(WGPUQueue queue, WGPUTexture texture, std::span<const std::byte> texels,
                         std::uint32_t texel_bytes);

GpuBindGroupLayout create_uniform_layout(WGPUDevice device);  // "Common Layout"
GpuBindGroupLayout create_texture_layout(WGPUDevice device);  // "Texture Layout"
GpuBindGroupLayout create_copy_layout(WGPUDevice device);     // "Copy BG Layout"

// A WGSL module; invalid code raises a validation error on the device.
GpuShaderModule create_wgsl_module(WGPUDevice device, std::string_view code,
                                   std::string_view label);

// A uniform buffer (uniform + copy destination) created already holding `contents`, so the first
// frame sees them without a queue write.
GpuBuffer create_uniform_buffer(WGPUDevice device, std::span<const std::byte> contents,
                                std::string_view label);

// How a pipeline's single colour target combines with what the pass cleared it to.
enum class TargetBlend {
    // one / zero / add: the shader output replaces the target (the copy).
    Replace,
    // constant / one-minus-constant / add on colour and alpha: against the opaque black clear a
    // pass stores output * f for colour and alpha * f + (1 - f), f being the blend constant.
    // That is how a phase fades from and to black.
    FadeFromBlack,
    // src-alpha / one-minus-src-alpha on colour, alpha kept: a translucent layer over a finished
    // picture (authoring mode's panels).
    Alpha,
};

// Everything that varies between the demo's full-screen pipelines. The rest is fixed: entry
// points vs_main / fs_main, no vertex buffers, triangle list, ccw, no culling, no depth-stencil,
// one sample, write mask all.
struct FullscreenPipelineDesc {
    std::string_view label;
    WGPUPipelineLayout layout = nullptr;
    WGPUShaderModule vertex_module = nullptr;
    WGPUShaderModule fragment_module = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    TargetBlend blend = TargetBlend::Replace;
};
GpuRenderPipeline create_fullscreen_pipeline(WGPUDevice device, const FullscreenPipelineDesc& desc);

// What a pass's pipeline is made of besides the fixed rest.
struct PassPipelineDesc {
    std::string_view label;
    WGPUBindGroupLayout uniform_layout = nullptr;  // group 0, "Common Layout"
    WGPUBindGroupLayout texture_layout = nullptr;  // group 1, "Texture Layout"
    WGPUShaderModule vertex_module = nullptr;      // the shared "VS"
    WGPUShaderModule fragment_module = nullptr;    // the pass's shader
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
};

// A pass's pipeline: its own "Phase Layout" over [uniform_layout, texture_layout], the shared
// vertex module, the pass's fragment module and the fade blend; labelled `desc.label`.
GpuRenderPipeline create_pass_pipeline(WGPUDevice device, const PassPipelineDesc& desc);

// "Copy Pipeline": both stages from `copy_module`, an unlabelled layout over [copy_layout],
// replace blend.
GpuRenderPipeline create_copy_pipeline(WGPUDevice device, WGPUBindGroupLayout copy_layout,
                                       WGPUShaderModule copy_module, WGPUTextureFormat format);

// What fills the channels a pass does not get a texture for.
struct InputFallbacks {
    WGPUTextureView dummy_view = nullptr;
    WGPUSampler clamp_sampler = nullptr;
    WGPUSampler repeat_sampler = nullptr;
};

// The eight entries of a pass's input bind group. Channel k < min(4, inputs.size()) is named:
// binding 2k = the view under inputs[k] in `targets`, or the dummy when there is none, and binding
// 2k + 1 = the repeat sampler either way. Unnamed channels get the dummy with the clamp sampler.
// Inputs after the fourth are ignored.
std::array<WGPUBindGroupEntry, 2 * kInputChannels> pass_input_entries(
    std::span<const std::string> inputs, const NamedTargets& targets,
    const InputFallbacks& fallbacks);

// "Pass Texture BG" over `texture_layout` with the entries above.
GpuBindGroup create_pass_bind_group(WGPUDevice device, WGPUBindGroupLayout texture_layout,
                                    std::span<const std::string> inputs,
                                    const NamedTargets& targets, const InputFallbacks& fallbacks);

// "Uniform BG": binding 0 = the whole phase uniform buffer.
GpuBindGroup create_uniform_bind_group(WGPUDevice device, WGPUBindGroupLayout uniform_layout,
                                       WGPUBuffer uniform_buffer);

// "Copy BG": the picture to copy, its sampler and the whole copy uniform buffer.
GpuBindGroup create_copy_bind_group(WGPUDevice device, WGPUBindGroupLayout copy_layout,
                                    WGPUTextureView source, WGPUSampler sampler,
                                    WGPUBuffer copy_uniform_buffer);
