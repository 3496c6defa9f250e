/*
 * Counts the levels of a mip chain and builds it, each level resampled with the triangle filter
 * from the one before it.
 */
#include "engine/textures/mip_chain.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "engine/textures/triangle_filter.h"

uint32_t mip_level_count(uint32_t width, uint32_t height) {
    assert(width > 0 && height > 0);
    const float longest = static_cast<float>(std::max(width, height));
    return static_cast<uint32_t>(std::floor(std::log2(longest))) + 1;
}

std::vector<RgbaImage> build_mip_chain(RgbaImage base) {
    const uint32_t count = mip_level_count(base.width, base.height);
    std::vector<RgbaImage> levels;
    levels.reserve(count);
    levels.push_back(std::move(base));
    while (levels.size() < count) {
        const RgbaImage& previous = levels.back();
        // Integer halving clamped at 1: a 5 x 2 image gives 2 x 1, then 1 x 1, which makes three
        // levels, as mip_level_count(5, 2) = floor(log2 5) + 1 = 3.
        levels.push_back(resample_triangle(previous, std::max(previous.width / 2, 1u),
                                           std::max(previous.height / 2, 1u)));
    }
    return levels;
}
