// The CPU side of the glyph cache: which glyphs (font, glyph, size, sub-pixel shift) have been
// rasterised, where each sits in the cache image, and the image itself (8-bit coverage, square,
// growing as AtlasPacker grows). Glyphs stay for the cache's lifetime.
//
// The GPU texture mirrors the image: its owner uploads the region that changed since it last
// asked (`take_dirty`), or the whole image when the side has grown. Keeping the image on the CPU
// makes growing a plain re-upload. Single-threaded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/text/atlas_packer.h"
#include "engine/text/font.h"

struct GlyphKey {
    std::uint32_t font_index = 0;
    std::uint32_t glyph_id = 0;
    std::int32_t em_size_64ths = 0;
    std::uint32_t subpixel_x = 0;
    std::uint32_t subpixel_y = 0;

    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct CachedGlyph {
    AtlasRect rect;  // empty for a glyph without ink
    // The bitmap's top-left corner relative to the glyph's origin pixel, y growing downward.
    std::int32_t left = 0;
    std::int32_t top = 0;
};

struct GlyphLookup {
    const CachedGlyph* glyph = nullptr;  // stable for the cache's lifetime; null on failure
    std::string error;
};

class GlyphCache {
public:
    GlyphCache(std::uint32_t initial_side_px, std::uint32_t max_side_px);

    // The cached glyph, rasterised and placed first if it is new. Fails when the glyph cannot
    // be rasterised or would not fit even in a cache of the largest side.
    GlyphLookup find_or_add(std::span<const Font> fonts, const GlyphKey& key);

    std::uint32_t side_px() const { return packer_.side_px(); }
    std::span<const std::uint8_t> image() const { return image_; }
    std::size_t glyph_count() const { return glyphs_.size(); }

    // The bounding box of everything written since the last call (nothing if unchanged).
    std::optional<AtlasRect> take_dirty();

private:
    struct KeyHash {
        std::size_t operator()(const GlyphKey& key) const noexcept;
    };

    void grow_image_to(std::uint32_t side_px);
    void mark_dirty(const AtlasRect& rect);

    AtlasPacker packer_;
    std::vector<std::uint8_t> image_;
    std::uint32_t image_side_ = 0;
    std::unordered_map<GlyphKey, CachedGlyph, KeyHash> glyphs_;
    std::optional<AtlasRect> dirty_;
};
