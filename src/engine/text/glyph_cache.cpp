/*
 * Keeps rasterised glyphs in a square 8-bit coverage image. On a map miss, find_or_add rasterises
 * the glyph and asks the packer for a spot, then grows the image to the packer's side when that
 * changed. It copies the bitmap in row by row and widens the dirty box. The map keeps each glyph's
 * rect and bearing, and take_dirty hands the accumulated box to the GPU mirror and clears it.
 */
#include "engine/text/glyph_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "engine/text/glyph_rasterizer.h"

// Folds the five key fields together with multiply-and-xor steps, and the final xor with a shifted
// copy mixes high bits down into the low ones.
std::size_t GlyphCache::KeyHash::operator()(const GlyphKey& key) const noexcept {
    std::uint64_t h = key.glyph_id;
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(key.em_size_64ths);
    h = h * 0x9E3779B97F4A7C15ull ^ (key.font_index << 8 | key.subpixel_x << 4 | key.subpixel_y);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

GlyphCache::GlyphCache(std::uint32_t initial_side_px, std::uint32_t max_side_px)
    : packer_(initial_side_px, max_side_px) {
    grow_image_to(packer_.side_px());
}

GlyphLookup GlyphCache::find_or_add(std::span<const Font> fonts, const GlyphKey& key) {
    GlyphLookup lookup;
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) {
        lookup.glyph = &found->second;
        return lookup;
    }
    // Checked only on a miss, so a cached key is still returned even if the font list passed in is
    // shorter now.
    if (key.font_index >= fonts.size()) {
        lookup.error = fmt::format("font {} does not exist ({} fonts)", key.font_index,
                                   fonts.size());
        return lookup;
    }

    GlyphRasterResult raster =
        rasterize_glyph(fonts[key.font_index], key.glyph_id, key.em_size_64ths,
                        {key.subpixel_x, key.subpixel_y}, packer_.max_side_px());
    if (!raster.ok) {
        lookup.error = std::move(raster.error);
        return lookup;
    }
    const GlyphBitmap& bitmap = raster.bitmap;
    // A successful placement can leave the packer with a larger side, and the image catches up
    // below before any row is written into it.
    const std::optional<AtlasRect> rect = packer_.place(bitmap.width, bitmap.height);
    if (!rect) {
        lookup.error = fmt::format(
            "the glyph cache would have to grow beyond the device's largest texture "
            "({0} x {0}) to hold a {1} x {2} glyph",
            packer_.max_side_px(), bitmap.width, bitmap.height);
        return lookup;
    }
    if (packer_.side_px() != image_side_) grow_image_to(packer_.side_px());
    for (std::uint32_t row = 0; row < rect->height; ++row) {
        std::memcpy(image_.data() + std::size_t{rect->y + row} * image_side_ + rect->x,
                    bitmap.coverage.data() + std::size_t{row} * bitmap.width, bitmap.width);
    }
    mark_dirty(*rect);

    // Nodes of an unordered_map do not move on rehash, and nothing here erases them, so the
    // returned pointer survives later inserts.
    const auto [inserted, _] = glyphs_.emplace(key, CachedGlyph{*rect, bitmap.left, bitmap.top});
    lookup.glyph = &inserted->second;
    return lookup;
}

std::optional<AtlasRect> GlyphCache::take_dirty() { return std::exchange(dirty_, std::nullopt); }

void GlyphCache::grow_image_to(std::uint32_t side_px) {
    // Placements never move when the packer grows, so the old rows keep their texel positions.
    std::vector<std::uint8_t> grown(std::size_t{side_px} * side_px, 0);
    // Each old row lands at the same row and column of the wider image, and the added area stays
    // zero.
    for (std::uint32_t row = 0; row < image_side_; ++row) {
        std::memcpy(grown.data() + std::size_t{row} * side_px,
                    image_.data() + std::size_t{row} * image_side_, image_side_);
    }
    image_ = std::move(grown);
    image_side_ = side_px;
}

void GlyphCache::mark_dirty(const AtlasRect& rect) {
    // An inkless glyph's empty rect adds nothing, so it cannot stretch the box out to its
    // position.
    if (rect.width == 0 || rect.height == 0) return;
    if (!dirty_) {
        dirty_ = rect;
        return;
    }
    // This is the bounding box of both rects: {0,0,4,4} and {10,2,3,3} give x1 = 13 and y1 = 5,
    // which is {0,0,13,5}.
    const std::uint32_t x0 = std::min(dirty_->x, rect.x);
    const std::uint32_t y0 = std::min(dirty_->y, rect.y);
    const std::uint32_t x1 = std::max(dirty_->x + dirty_->width, rect.x + rect.width);
    const std::uint32_t y1 = std::max(dirty_->y + dirty_->height, rect.y + rect.height);
    dirty_ = AtlasRect{x0, y0, x1 - x0, y1 - y0};
}
