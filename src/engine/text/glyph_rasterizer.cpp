/*
 * Rasterises one glyph on the font's shared FreeType face. It sets the size, loads the unhinted
 * outline and shifts it by the sub-pixel fraction. It then checks the outline's control box
 * against the side limit, renders grey coverage and copies the rows top-down into the result. Each
 * failure returns ok false with a message naming the step, plus the described FreeType code where
 * there is one.
 */
#include "engine/text/glyph_rasterizer.h"

#include <cstring>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "engine/text/freetype_error.h"

GlyphRasterResult rasterize_glyph(const Font& font, std::uint32_t glyph_id,
                                  std::int32_t em_size_64ths, SubpixelShift subpixel,
                                  std::uint32_t max_side_px) {
    const std::uint32_t subpixel_x = subpixel.x;
    const std::uint32_t subpixel_y = subpixel.y;
    GlyphRasterResult result;
    FT_Face face = font.ft_face();
    // Writes the message and returns the result, so each FreeType failure is a single return
    // statement.
    const auto fail = [&](std::string what, FT_Error error) {
        result.error = fmt::format("{}: {}", what, describe_freetype_error(error));
        return result;
    };

    // 72 dots per inch: one point is one pixel, so the char size is the em size in pixels.
    if (const FT_Error error = FT_Set_Char_Size(face, em_size_64ths, em_size_64ths, 72, 72)) {
        return fail(fmt::format("cannot size the font to {} px", em_size_64ths / 64.0), error);
    }
    if (const FT_Error error =
            FT_Load_Glyph(face, glyph_id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
        return fail(fmt::format("cannot load glyph {}", glyph_id), error);
    }
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        result.error = fmt::format("glyph {} has no outline", glyph_id);
        return result;
    }

    // Outline coordinates are 1/64 pixel with y upward; a shift down is a negative y.
    constexpr FT_Pos kStep = 64 / kSubpixelSteps;
    // With kSubpixelSteps at 4 a step is 16 units (a quarter pixel), so a shift of {2, 1} moves
    // the outline 32 units right and 16 units down.
    FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(subpixel_x) * kStep,
                         -static_cast<FT_Pos>(subpixel_y) * kStep);
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    // The control box is in 1/64 px, so the limit is scaled the same way. A glyph 300 px wide
    // against a max_side_px of 256 is refused before it is rendered.
    const FT_Pos side_limit = static_cast<FT_Pos>(max_side_px) * 64;
    if (box.xMax - box.xMin > side_limit || box.yMax - box.yMin > side_limit) {
        result.error = fmt::format("glyph {} at {} px is larger than {} px", glyph_id,
                                   em_size_64ths / 64.0, max_side_px);
        return result;
    }

    if (const FT_Error error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) {
        return fail(fmt::format("cannot render glyph {}", glyph_id), error);
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    // An empty bitmap passes whatever its mode, so an inkless glyph such as a space comes back as
    // a 0 x 0 success.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0) {
        result.error = fmt::format("glyph {} rendered in pixel mode {}", glyph_id,
                                   static_cast<int>(bitmap.pixel_mode));
        return result;
    }

    GlyphBitmap& out = result.bitmap;
    out.width = bitmap.width;
    out.height = bitmap.rows;
    out.left = slot->bitmap_left;
    // FreeType's bitmap_top counts upward from the origin to the top row, and negating it gives
    // the downward y that GlyphBitmap uses.
    out.top = -slot->bitmap_top;
    out.coverage.resize(std::size_t{out.width} * out.height);
    for (std::uint32_t row = 0; row < out.height; ++row) {
        // A negative pitch means FreeType stored the rows bottom-up.
        const unsigned char* source =
            bitmap.pitch >= 0 ? bitmap.buffer + std::size_t{row} * static_cast<unsigned>(bitmap.pitch)
                              : bitmap.buffer + std::size_t{out.height - 1 - row} *
                                                    static_cast<unsigned>(-bitmap.pitch);
        std::memcpy(out.coverage.data() + std::size_t{row} * out.width, source, out.width);
    }
    result.ok = true;
    return result;
}
