// The GPU program that draws glyph quads: one instance per glyph (its pixel rectangle, its
// texture coordinates in the glyph cache, colour and depth), four vertices per instance as a
// triangle strip, coverage from the r8unorm glyph cache, standard alpha blending into a colour
// target of the given format. No depth test, single sampling.
//
// Group 0: binding 0 the projection (a uniform 4x4 matrix, pixels to clip space), binding 1 the
// glyph cache's sampler, binding 2 the glyph cache's view. Created once by the text renderer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/gpu/gpu_handle.h"

// One glyph as the vertex stage reads it (per instance).
struct GlyphInstance {
    std::array<float, 4> rect_px{};  // left, top, right, bottom in target pixels
    std::array<float, 4> uv{};       // left, top, right, bottom in the glyph cache, 0..1
    std::array<float, 4> color{};    // red, green, blue, alpha
    float depth = 0.0f;
    std::array<float, 3> padding{};  // keeps the stride a multiple of 16 bytes
};
static_assert(sizeof(GlyphInstance) == 64);
static_assert(offsetof(GlyphInstance, rect_px) == 0);
static_assert(offsetof(GlyphInstance, uv) == 16);
static_assert(offsetof(GlyphInstance, color) == 32);
static_assert(offsetof(GlyphInstance, depth) == 48);

// Mirror of the shader's `Projection` uniform block: a column-major 4x4 matrix.
struct TextProjection {
    std::array<float, 16> matrix{};
};
static_assert(sizeof(TextProjection) == 64);

// Maps pixel (0, 0) to the top-left corner of clip space and (width, height) to the
// bottom-right, y flipped; depth passes through.
TextProjection text_projection(std::uint32_t width_px, std::uint32_t height_px);

struct TextPipeline {
    GpuBindGroupLayout bind_group_layout;  // "Text BG Layout"
    GpuRenderPipeline pipeline;            // "Text Pipeline"
};

TextPipeline create_text_pipeline(WGPUDevice device, WGPUTextureFormat target_format);
