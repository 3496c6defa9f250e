/*
 * Splits text at hard line breaks, then shapes each non-empty line with HarfBuzz in font units.
 * The glyph advances and offsets become pixels through the font's units-to-pixel factor. Lines
 * stack one line advance apart below a first baseline at the ascender, and the block's width is
 * the largest line advance. One HarfBuzz buffer serves every line and a unique_ptr destroys it.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <hb.h>

namespace {

// Length in bytes of the hard line break starting at `text[i]`, or 0 if there is none.
std::size_t line_break_length(std::string_view text, std::size_t i) {
    // Reading past the end gives 0, which no break case matches, so a CR or a multi-byte break
    // lead byte at the very end needs no separate bounds check.
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    switch (byte(i)) {
        case '\n':
        case '\v':
        case '\f': return 1;
        // CR LF is one two-byte break, so no empty line appears between the CR and the LF.
        case '\r': return byte(i + 1) == '\n' ? 2 : 1;
        case 0xC2: return byte(i + 1) == 0x85 ? 2 : 0;                            // U+0085
        case 0xE2: return byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)
                              ? 3 : 0;                                            // U+2028/9
        default: return 0;
    }
}

struct BufferDestroy {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = line_break_length(text, i)) {
            lines.push_back(text.substr(line_start, i - line_start));
            i += length;
            line_start = i;
        } else {
            ++i;
        }
    }
    // The text after the last break is always pushed: "a\n" gives two lines with the second empty,
    // and an empty text gives one empty line.
    lines.push_back(text.substr(line_start));
    return lines;
}

TextBlockLayout lay_out_text(const Font& font, std::string_view text, float scale_px) {
    TextBlockLayout layout;
    const std::vector<std::string_view> lines = split_lines(text);
    layout.line_count = lines.size();
    // line_count is set before this check, so a bad scale still reports the text's line count.
    if (!(scale_px > 0.0f) || !std::isfinite(scale_px)) return layout;

    const FontMetrics& metrics = font.metrics();
    const float px_per_unit = font.px_per_unit(scale_px);
    const float line_advance_px =
        (metrics.ascender - metrics.descender + metrics.line_gap) * px_per_unit;
    const float first_baseline_px = metrics.ascender * px_per_unit;

    std::unique_ptr<hb_buffer_t, BufferDestroy> buffer(hb_buffer_create());
    for (std::size_t line = 0; line < lines.size(); ++line) {
        // An empty line adds no glyphs but still takes its line advance, because each baseline
        // comes from the line index.
        if (lines[line].empty()) continue;
        hb_buffer_clear_contents(buffer.get());
        hb_buffer_add_utf8(buffer.get(), lines[line].data(), static_cast<int>(lines[line].size()),
                           0, static_cast<int>(lines[line].size()));
        hb_buffer_guess_segment_properties(buffer.get());
        // HarfBuzz works in font units here (a fresh font's scale is its em size), so the
        // positions scale exactly to any pixel size instead of being rounded at one.
        hb_shape(font.hb_font(), buffer.get(), nullptr, 0);

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
        const float baseline_px = first_baseline_px + static_cast<float>(line) * line_advance_px;
        // The pen moves in font units, and each position is scaled to pixels separately.
        float pen_units = 0.0f;
        for (unsigned i = 0; i < count; ++i) {
            PositionedGlyph glyph;
            glyph.glyph_id = infos[i].codepoint;  // after shaping: the glyph index
            glyph.x_px = (pen_units + static_cast<float>(positions[i].x_offset)) * px_per_unit;
            // HarfBuzz y offsets point up while the layout's y points down, hence the subtraction.
            glyph.baseline_px = baseline_px - static_cast<float>(positions[i].y_offset) * px_per_unit;
            layout.glyphs.push_back(glyph);
            pen_units += static_cast<float>(positions[i].x_advance);
        }
        layout.width_px = std::max(layout.width_px, pen_units * px_per_unit);
    }
    return layout;
}
