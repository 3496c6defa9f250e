// Text layout: splits a string into lines at its line breaks, shapes each line with HarfBuzz
// (so kerning, ligatures and marks come from the font's own GPOS, GSUB and kern tables) and
// places the glyphs of an unbounded, left- and top-aligned block. Lines never wrap.
//
// Coordinates are pixels relative to the block's top-left corner, y growing downward; the first
// baseline sits one ascender below the top. A character the font lacks shapes to glyph 0, the
// font's .notdef, and is kept like any other glyph. No GPU work; the font is only read.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/text/font.h"

struct PositionedGlyph {
    std::uint32_t glyph_id = 0;
    float x_px = 0.0f;         // the glyph's origin on its line
    float baseline_px = 0.0f;  // from the block's top
};

struct TextBlockLayout {
    std::vector<PositionedGlyph> glyphs;
    std::size_t line_count = 0;  // an empty text has one (empty) line
    float width_px = 0.0f;       // the longest line's advance
};

// The lines of `text`, split at every hard line break: LF, CR, CR LF (one break), VT, FF,
// NEL (U+0085), LINE SEPARATOR (U+2028) and PARAGRAPH SEPARATOR (U+2029). The breaks
// themselves are not part of any line. Never empty.
std::vector<std::string_view> split_lines(std::string_view text);

// Lays out `text` in `font` at a pixel scale of `scale_px` (ascender to descender). A scale
// that is not a positive finite number gives no glyphs.
TextBlockLayout lay_out_text(const Font& font, std::string_view text, float scale_px);
