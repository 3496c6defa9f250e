/*
 * Parses font bytes into a Font by building, in order, a private FreeType library, a FreeType face
 * and a HarfBuzz font over one heap copy of the bytes, then choosing vertical metrics. Any failure
 * returns a result holding only an error string; the half-built font is destroyed on return, and
 * its owning pointers release whatever had been made.
 */
#include "engine/text/font.h"

#include <utility>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include "engine/text/freetype_error.h"

// Defined here, where the FreeType and HarfBuzz headers are included, so the header needs only
// forward declarations.
void Font::LibraryDone::operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }
void Font::FaceDone::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
void Font::ShaperDone::operator()(hb_font_t* font) const { hb_font_destroy(font); }

Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

FontParseResult Font::parse(std::vector<std::uint8_t> bytes) {
    FontParseResult result;
    Font font;
    // The bytes sit behind their own pointer, so moving the Font keeps their address, which the
    // face and the HarfBuzz blob keep reading.
    font.bytes_ = std::make_unique<const std::vector<std::uint8_t>>(std::move(bytes));
    const std::vector<std::uint8_t>& data = *font.bytes_;

    // Each font has its own FreeType library, so two fonts never share mutable state.
    FT_Library library = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&library)) {
        result.error = "cannot start FreeType: " + describe_freetype_error(error);
        return result;
    }
    // Owned from here on, so every early return below frees the library.
    font.library_.reset(library);

    FT_Face face = nullptr;
    // Face index 0: the first face when the bytes hold a collection.
    if (const FT_Error error = FT_New_Memory_Face(library, data.data(),
                                                  static_cast<FT_Long>(data.size()), 0, &face)) {
        result.error = describe_freetype_error(error);
        return result;
    }
    font.face_.reset(face);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || face->num_glyphs <= 0) {
        result.error = "the font has no scalable outlines";
        return result;
    }

    // A read-only blob with no destroy callback makes HarfBuzz read the bytes in place without
    // copying or freeing them, so they must outlive shaper_.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.data()),
                                     static_cast<unsigned>(data.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hb_face = hb_face_create(blob, 0);
    // The HarfBuzz font holds its own references to the face, and the face to the blob, so
    // dropping the local ones leaves the shaper usable.
    hb_blob_destroy(blob);
    font.shaper_.reset(hb_font_create(hb_face));
    const unsigned hb_glyph_count = hb_face_get_glyph_count(hb_face);
    hb_face_destroy(hb_face);
    if (hb_glyph_count == 0) {
        result.error = "HarfBuzz finds no glyphs in the font";
        return result;
    }

    // HarfBuzz's extents follow the OS/2 typographic metrics when the font asks for them and
    // the horizontal header otherwise, which is what layout should use. The scale of a fresh
    // HarfBuzz font is the em size in font units.
    hb_font_extents_t extents{};
    FontMetrics metrics;
    metrics.units_per_em = static_cast<float>(face->units_per_EM);
    // When HarfBuzz gives no usable extents, FreeType's header values are used; with ascender 800,
    // descender -200 and height 1200, the line gap is 1200 - 800 - 200 = 200.
    if (hb_font_get_h_extents(font.shaper_.get(), &extents) &&
        extents.ascender > extents.descender) {
        metrics.ascender = static_cast<float>(extents.ascender);
        metrics.descender = static_cast<float>(extents.descender);
        metrics.line_gap = static_cast<float>(extents.line_gap);
    } else {
        metrics.ascender = static_cast<float>(face->ascender);
        metrics.descender = static_cast<float>(face->descender);
        metrics.line_gap = static_cast<float>(face->height - face->ascender + face->descender);
    }
    // The fallback values have not been checked yet, and equal values would make px_per_unit
    // divide by zero.
    if (!(metrics.ascender > metrics.descender)) {
        result.error = fmt::format("the font's ascender ({}) is not above its descender ({})",
                                   metrics.ascender, metrics.descender);
        return result;
    }
    // A height smaller than the ascender-to-descender span gives a negative gap (900 with 800 and
    // -200 gives -100), which is clamped to 0.
    if (metrics.line_gap < 0.0f) metrics.line_gap = 0.0f;
    font.metrics_ = metrics;
    result.font.emplace(std::move(font));
    return result;
}
