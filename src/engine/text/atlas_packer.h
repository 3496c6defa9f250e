// Rectangle packing for the glyph cache: shelves (rows) of rectangles in a square area that
// starts small and doubles its side when a rectangle does not fit, up to a limit.
//
// Growing never moves what was placed: the area only extends to the right and downward, so a
// texture that grows keeps every glyph at the same texel position. Shelves span the whole
// width, so after a growth the old shelves have room on their right too. Pure bookkeeping: no
// pixels, no GPU.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct AtlasRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const AtlasRect&, const AtlasRect&) = default;
};

class AtlasPacker {
public:
    // `initial_side_px` is clamped to `max_side_px`. An empty rectangle is placed at (0, 0)
    // without taking room.
    AtlasPacker(std::uint32_t initial_side_px, std::uint32_t max_side_px);

    // Reserves `width` x `height` texels plus a one-texel gutter on the right and bottom,
    // doubling the side as often as needed. Nothing when it would not fit even at the limit
    // (the packer is then unchanged).
    std::optional<AtlasRect> place(std::uint32_t width, std::uint32_t height);

    std::uint32_t side_px() const { return side_; }
    std::uint32_t max_side_px() const { return max_side_; }

private:
    struct Shelf {
        std::uint32_t y = 0;
        std::uint32_t height = 0;
        std::uint32_t used_width = 0;
    };

    std::optional<AtlasRect> place_without_growing(std::uint32_t width, std::uint32_t height);

    std::uint32_t max_side_;
    std::uint32_t side_;
    std::vector<Shelf> shelves_;
    std::uint32_t shelves_bottom_ = 0;
};
