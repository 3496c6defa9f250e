// Glyph rasterising with FreeType: one glyph's outline, unhinted (so its shape matches the
// layout's unhinted positions at every size), at an em size in 1/64 pixels, shifted by a
// fraction of a pixel, as an 8-bit coverage bitmap.
//
// The sub-pixel shift is what lets text sit at fractional positions (a shadow 1.5 px away)
// without blurring the glyphs by resampling: the caller rounds the glyph's origin down to a
// whole pixel and asks for the rest here. Uses the font's FreeType face, which holds the
// current size, so one thread per font at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/font.h"

inline constexpr std::uint32_t kSubpixelSteps = 4;  // fractions of a pixel a glyph can sit at

struct GlyphBitmap {
    std::uint32_t width = 0;  // 0 x 0 for a glyph without ink (a space)
    std::uint32_t height = 0;
    // The bitmap's top-left corner relative to the glyph's origin pixel, y growing downward.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::vector<std::uint8_t> coverage;  // width * height bytes, rows top to bottom
};

struct GlyphRasterResult {
    bool ok = false;
    GlyphBitmap bitmap;
    std::string error;  // when !ok
};

// `subpixel.x`, `subpixel.y` in 0..kSubpixelSteps-1: the shift right and down in steps of
// 1 / kSubpixelSteps pixel. A bitmap wider or taller than `max_side_px` is refused instead of
// being rendered.
struct SubpixelShift {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
GlyphRasterResult rasterize_glyph(const Font& font, std::uint32_t glyph_id,
                                  std::int32_t em_size_64ths, SubpixelShift subpixel,
                                  std::uint32_t max_side_px);
