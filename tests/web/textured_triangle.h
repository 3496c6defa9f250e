// The WGSL program the browser test programs draw with (gpu_smoke.cpp, frame_bench.cpp, whose
// page hands it to its JavaScript twin): a full-screen triangle sampling one texture stretched
// over the target, times a tint from a uniform block.
#pragma once

#include <array>
#include <cstddef>

inline constexpr const char* kTexturedTriangleWgsl = R"(
struct Params {
    tint: vec4f,
    size: vec2f,
    unused: vec2f,
};
@group(0) @binding(0) var<uniform> params: Params;
@group(0) @binding(1) var image: texture_2d<f32>;
@group(0) @binding(2) var image_sampler: sampler;

@vertex fn vs_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4f {
    let corner = vec2f(f32((index << 1u) & 2u), f32(index & 2u));
    return vec4f(corner * 2.0 - 1.0, 0.0, 1.0);
}

@fragment fn fs_main(@builtin(position) position: vec4f) -> @location(0) vec4f {
    return textureSample(image, image_sampler, position.xy / params.size) * params.tint;
}
)";

// The uniform block above: the tint, then the target size in pixels.
struct TexturedTriangleParams {
    std::array<float, 4> tint;
    std::array<float, 2> size;
    std::array<float, 2> unused;
};
static_assert(sizeof(TexturedTriangleParams) == 32 && offsetof(TexturedTriangleParams, size) == 16);
