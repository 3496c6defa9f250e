// Mip level counts from the single-precision log2 rule, and chains built level by level with
// the triangle filter down to 1 x 1.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/textures/mip_chain.h"
#include "engine/textures/triangle_filter.h"

namespace {

RgbaImage noise_image(uint32_t width, uint32_t height) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint32_t state = width ^ (height << 16);
    for (uint8_t& byte : image.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return image;
}

TEST(MipLevelCount, FollowsTheLongerSide) {
    struct Case {
        uint32_t width, height, levels;
    };
    const std::vector<Case> cases = {
        {1, 1, 1},     {2, 1, 2},     {1, 2, 2},     {3, 3, 2},      {1000, 600, 10},
        {1024, 768, 11}, {1024, 1024, 11}, {2048, 1024, 12}, {1, 4096, 13}, {8191, 1, 13},
        {8192, 8192, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(mip_level_count(c.width, c.height), c.levels);
    }
}

// The single-precision rule must agree with counting halvings for every size a texture can
// have, or the last level would not be 1 x 1 (or the chain would ask for one level too many).
TEST(MipLevelCount, EqualsTheHalvingsDownToOnePixelForEveryTextureSize) {
    for (uint32_t size = 1; size <= 16384; ++size) {
        uint32_t halvings = 0;
        while ((size >> halvings) > 1) ++halvings;
        ASSERT_EQ(mip_level_count(size, 1), halvings + 1) << size;
    }
}

TEST(MipChain, ThousandBySixHundredHasTenLevelsEachFilteredFromThePreviousOne) {
    const std::vector<std::pair<uint32_t, uint32_t>> sizes = {
        {1000, 600}, {500, 300}, {250, 150}, {125, 75}, {62, 37},
        {31, 18},    {15, 9},    {7, 4},     {3, 2},    {1, 1},
    };
    const RgbaImage base = noise_image(1000, 600);
    const std::vector<RgbaImage> chain = build_mip_chain(base);
    ASSERT_EQ(chain.size(), sizes.size());
    EXPECT_EQ(chain[0], base);
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        EXPECT_EQ(chain[i].width, sizes[i].first);
        EXPECT_EQ(chain[i].height, sizes[i].second);
        ASSERT_EQ(chain[i].pixels.size(), size_t{chain[i].width} * chain[i].height * 4);
        if (i > 0) {
            EXPECT_EQ(chain[i], resample_triangle(chain[i - 1], sizes[i].first, sizes[i].second));
        }
    }
}

TEST(MipChain, OnePixelImageIsItsOwnSingleLevel) {
    const RgbaImage pixel{1, 1, {9, 8, 7, 6}};
    const std::vector<RgbaImage> chain = build_mip_chain(pixel);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], pixel);
}

}  // namespace
