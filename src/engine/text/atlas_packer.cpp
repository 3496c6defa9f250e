#include "engine/text/atlas_packer.h"

#include <algorithm>

namespace {

// Free texels kept right of and below every rectangle, so sampling at a glyph's edge never
// reads its neighbour.
constexpr std::uint32_t kGutter = 1;

}  // namespace

AtlasPacker::AtlasPacker(std::uint32_t initial_side_px, std::uint32_t max_side_px)
    : max_side_(max_side_px), side_(std::min(initial_side_px, max_side_px)) {}

std::optional<AtlasRect> AtlasPacker::place(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return AtlasRect{};
    if (width + kGutter > max_side_ || height + kGutter > max_side_) return std::nullopt;
    for (;;) {
        if (auto rect = place_without_growing(width, height)) return rect;
        if (side_ >= max_side_) return std::nullopt;
        side_ = side_ > max_side_ / 2 ? max_side_ : side_ * 2;
    }
}

std::optional<AtlasRect> AtlasPacker::place_without_growing(std::uint32_t width,
                                                            std::uint32_t height) {
    const std::uint32_t cell_width = width + kGutter;
    const std::uint32_t cell_height = height + kGutter;

    // The lowest shelf that holds the rectangle, so tall shelves stay free for tall glyphs.
    Shelf* best = nullptr;
    for (Shelf& shelf : shelves_) {
        if (shelf.height >= cell_height && side_ - shelf.used_width >= cell_width &&
            (best == nullptr || shelf.height < best->height)) {
            best = &shelf;
        }
    }
    // A much taller shelf wastes most of its height on a small glyph: open a fitting shelf
    // instead while there is room for one.
    const bool best_is_snug = best != nullptr && best->height <= cell_height + cell_height / 2;
    const bool room_for_shelf = side_ - shelves_bottom_ >= cell_height && side_ >= cell_width;
    if (!best_is_snug && room_for_shelf) {
        shelves_.push_back(Shelf{shelves_bottom_, cell_height, 0});
        shelves_bottom_ += cell_height;
        best = &shelves_.back();
    }
    if (best == nullptr) return std::nullopt;

    const AtlasRect rect{best->used_width, best->y, width, height};
    best->used_width += cell_width;
    return rect;
}
