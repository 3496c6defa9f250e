// TextSection: one run of text for the text renderer, rebuilt every frame. The string is
// borrowed and must outlive the renderer's queue call. Positions and scale are pixels of the
// render target (origin top-left, y down); the scale is the height from the font's ascender
// line to its descender line and applies equally in x and y. The block is unbounded and
// left/top-aligned: lines break only where the string has a line break.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

struct TextSection {
    std::string_view text;
    float scale_px = 0.0f;
    std::size_t font_index = 0;
    std::array<float, 4> color{};  // red, green, blue, alpha; drawn as given
    float depth = 0.0f;
    float x_px = 0.0f;  // the text block's top-left corner
    float y_px = 0.0f;
};
