// A decoded picture in the one layout the image textures use: 8-bit red, green, blue, alpha per
// pixel, rows top to bottom, pixels left to right, rows packed tightly (4 * width bytes each).
// A plain value; whoever holds it owns the pixels. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // 4 * width * height bytes

    size_t row_bytes() const { return size_t{width} * 4; }

    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};
