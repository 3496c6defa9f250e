// The triangle filter against a direct, unoptimised evaluation of its formula in double
// precision: every output channel must be the formula's value rounded (within half a unit, plus a
// hair for the float sums), at the borders as much as inside.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/textures/triangle_filter.h"

namespace {

RgbaImage noise_image(uint32_t width, uint32_t height, uint32_t seed) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint32_t state = seed;
    for (uint8_t& byte : image.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return image;
}

// Weight of source pixel i for output pixel j along one axis, before normalisation.
double tent(uint32_t i, uint32_t j, uint32_t source_size, uint32_t target_size) {
    const double scale = static_cast<double>(source_size) / target_size;
    const double support = std::max(scale, 1.0);
    const double centre = (j + 0.5) * scale;
    return std::max(0.0, 1.0 - std::abs(i + 0.5 - centre) / support);
}

// The formula, literally: every source pixel, the product of the two axis weights, normalised.
double direct(const RgbaImage& source, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
              int channel) {
    double sum = 0.0;
    double total = 0.0;
    for (uint32_t sy = 0; sy < source.height; ++sy) {
        const double wy = tent(sy, y, source.height, height);
        for (uint32_t sx = 0; sx < source.width; ++sx) {
            const double w = wy * tent(sx, x, source.width, width);
            sum += w * source.pixels[(size_t{sy} * source.width + sx) * 4 + channel];
            total += w;
        }
    }
    return sum / total;
}

TEST(TriangleFilter, MatchesTheFormulaEvaluatedDirectly) {
    struct Case {
        uint32_t source_width, source_height, width, height;
    };
    const std::vector<Case> cases = {
        {8, 6, 4, 3},      // exact halving
        {7, 5, 3, 2},      // odd sizes halved by integer division
        {31, 18, 15, 9},   // a step of the 1000 x 600 chain
        {5, 5, 2, 2},
        {3, 3, 1, 1},      // everything into one pixel
        {10, 3, 3, 3},     // non-halving reduction; the other axis unchanged (s = 1)
        {9, 4, 6, 3},      // reduction by 1.5 and 1.33
        {1, 9, 1, 4},      // one pixel wide
        {9, 1, 4, 1},      // one pixel high
        {1, 1, 1, 1},
        {6, 4, 6, 4},      // same size: the identity
        {3, 2, 7, 5},      // enlargement: s stays 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source_width << "x" << c.source_height << " -> "
                                        << c.width << "x" << c.height);
        const RgbaImage source = noise_image(c.source_width, c.source_height, c.width * 31 + c.height);
        const RgbaImage result = resample_triangle(source, c.width, c.height);
        ASSERT_EQ(result.width, c.width);
        ASSERT_EQ(result.height, c.height);
        ASSERT_EQ(result.pixels.size(), size_t{c.width} * c.height * 4);
        int mismatches = 0;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    const double want = direct(source, c.width, c.height, x, y, channel);
                    const int got = result.pixels[(size_t{y} * c.width + x) * 4 + channel];
                    if (std::abs(got - want) > 0.5 + 1e-3 && ++mismatches <= 5) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << channel
                                      << ": got " << got << ", formula gives " << want;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A few values worked out by hand, so a misreading shared by the filter and the reference above
// (where a centre lies, what s is) would still show.
TEST(TriangleFilter, HandComputedValues) {
    struct Case {
        std::vector<uint8_t> row;  // a single row, one channel repeated into all four
        uint32_t width;
        std::vector<uint8_t> expected;
    };
    const std::vector<Case> cases = {
        // Halving, s = 2: output 0 (centre 1) takes pixels 0, 1, 2 at 0.75, 0.75, 0.25 over
        // 1.75, the tent clipped by the border: 255 * 0.25 / 1.75 = 36.4. Output 1 mirrors it:
        // 255 * 1.5 / 1.75 = 218.6.
        {{0, 0, 255, 255}, 2, {36, 219}},
        // Three into one, s = 3, centre 1.5: weights 2/3, 1, 2/3; 210 * (2/3) / (7/3) = 60.
        {{0, 0, 210}, 1, {60}},
        // Halving six pixels: output 1 (centre 3) takes pixels 1..4 at 1/4, 3/4, 3/4, 1/4 over
        // 2: (80 / 4 + 160 * 3 / 4) / 2 = 70; the borders as in the first case: 34.3 and 22.9.
        {{0, 80, 0, 160, 0, 0}, 3, {34, 70, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row.size() << " -> " << c.width);
        RgbaImage source{static_cast<uint32_t>(c.row.size()), 1, {}};
        for (const uint8_t v : c.row) source.pixels.insert(source.pixels.end(), {v, v, v, v});
        const RgbaImage result = resample_triangle(source, c.width, 1);
        std::vector<uint8_t> red;
        for (size_t i = 0; i < result.pixels.size(); i += 4) red.push_back(result.pixels[i]);
        EXPECT_EQ(red, c.expected);
    }
}

}  // namespace
