/*
 * Writes a WGSL shader with the colour baked in as constants, compiles it into one module for both
 * stages, and wraps it in a layout-free full-screen pipeline named after `name`.
 */
#include "engine/render/solid_colour_pipeline.h"

#include <string>

#include <fmt/format.h>


GpuRenderPipeline create_solid_colour_pipeline(WGPUDevice device, WGPUTextureFormat format,
                                               const std::array<float, 4>& rgba,
                                               TargetBlend blend, std::string_view name) {
    // Vertex indices 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), a triangle that covers the whole
    // clip square; doubled braces are literal braces for fmt, and each channel is written with
    // four decimals.
    const std::string wgsl = fmt::format(R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {{
    let x = 2.0 * f32((i << 1u) & 2u) - 1.0;
    let y = 2.0 * f32(i & 2u) - 1.0;
    return vec4<f32>(x, y, 0.0, 1.0);
}}

@fragment
fn fs_main() -> @location(0) vec4<f32> {{
    return vec4<f32>({:.4f}, {:.4f}, {:.4f}, {:.4f});
}}
)",
                                         rgba[0], rgba[1], rgba[2], rgba[3]);
    const GpuShaderModule module =
        create_wgsl_module(device, wgsl, fmt::format("{} Shader", name));
    const std::string label = fmt::format("{} Pipeline", name);
    FullscreenPipelineDesc desc;
    desc.label = label;
    desc.layout = nullptr;  // no bindings: the automatic layout is empty
    desc.vertex_module = module.get();
    desc.fragment_module = module.get();
    desc.format = format;
    desc.blend = blend;
    return create_fullscreen_pipeline(device, desc);
}
