// The glyph cache without a GPU: packing that grows without moving anything and stops at the
// limit, the cache image keeping its glyphs through growth, and rasterising at sub-pixel shifts
// (which must move the ink the right way) and of the .notdef glyph.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <hb.h>

#include "engine/text/atlas_packer.h"
#include "engine/text/fonts.h"
#include "engine/text/glyph_cache.h"
#include "engine/text/glyph_rasterizer.h"
#include "main/store/asset_store.h"

namespace {

// The function-local static loads the fonts from the source tree on first use, and every test in
// this file shares them.
const std::vector<Font>& demo_fonts() {
    static const std::vector<Font> fonts = load_fonts(AssetStore::from_directory(LUMOX_SOURCE_DIR));
    return fonts;
}

// glyph starts at 0, the .notdef index, and HarfBuzz's found flag is ignored.
std::uint32_t glyph_of(const Font& font, char32_t c) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font.hb_font(), c, &glyph);
    return glyph;
}

// Each rectangle is widened by its gutter. With a at x 0 and width 10, b at x 10 counts as
// overlapping (10 < 11), but b at x 11 does not (11 < 11 is false).
bool overlap(const AtlasRect& a, const AtlasRect& b) {
    // Each rectangle owns a one-texel gutter on its right and bottom.
    return a.x < b.x + b.width + 1 && b.x < a.x + a.width + 1 && a.y < b.y + b.height + 1 &&
           b.y < a.y + a.height + 1;
}

// The fixed seed makes the 300 sizes the same on every run. Starting at 64 with a limit of 1024,
// the packer must grow at least twice, and each growth must exactly double the side.
TEST(AtlasPackerTest, GrowsByDoublingWithoutMovingOrOverlapping) {
    AtlasPacker packer(64, 1024);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> side(1, 60);
    std::vector<AtlasRect> placed;
    std::vector<std::uint32_t> sides_seen = {packer.side_px()};
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t w = side(random), h = side(random);
        const std::optional<AtlasRect> rect = packer.place(w, h);
        ASSERT_TRUE(rect.has_value()) << i;
        EXPECT_EQ(rect->width, w);
        EXPECT_EQ(rect->height, h);
        placed.push_back(*rect);
        if (packer.side_px() != sides_seen.back()) sides_seen.push_back(packer.side_px());
    }
    EXPECT_GT(sides_seen.size(), 2u);
    for (std::size_t i = 1; i < sides_seen.size(); ++i) {
        EXPECT_EQ(sides_seen[i], 2 * sides_seen[i - 1]);
    }
    // Only the final side is checked. That is valid because placed rectangles never move, so each
    // must still fit and stay clear of all the others.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_LE(placed[i].x + placed[i].width, packer.side_px());
        EXPECT_LE(placed[i].y + placed[i].height, packer.side_px());
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            EXPECT_FALSE(overlap(placed[i], placed[j])) << i << " and " << j;
        }
    }
}

// With a limit of 256, a side of 256 still fails, because the one-texel gutter makes it need 257.
// After any refusal the side stays at 64 and a small request still succeeds.
TEST(AtlasPackerTest, RefusesWhatWouldNotFitAtTheLimitAndStaysUsable) {
    struct Case {
        const char* what;
        std::uint32_t width, height;
    };
    const std::vector<Case> cases = {
        {"wider than the limit", 300, 10},
        {"taller than the limit", 10, 300},
        {"exactly the limit (no room for the gutter)", 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasPacker packer(64, 256);
        EXPECT_FALSE(packer.place(c.width, c.height).has_value());
        EXPECT_EQ(packer.side_px(), 64u);
        EXPECT_TRUE(packer.place(10, 10).has_value());
    }

    AtlasPacker full(64, 128);
    int placed = 0;
    while (full.place(30, 30)) ++placed;
    // Each 30-texel cell needs 31 texels with its gutter. 128 / 31 rounds down to 4 per row, and 4
    // rows gives 16 cells. The 17th request fails because 128 is already the limit.
    EXPECT_EQ(placed, 16);  // 4 x 4 cells of 31 texels in 128
    EXPECT_EQ(full.side_px(), 128u);
    EXPECT_TRUE(full.place(0, 0).has_value());  // nothing to place always fits
}

TEST(GlyphCacheTest, AGlyphIsRasterisedOnceAndKeptThroughGrowth) {
    const std::vector<Font>& fonts = demo_fonts();
    GlyphCache cache(64, 4096);
    // The key holds font index 0, the glyph, a size of 40 px given times 64, and sub-pixel steps 1
    // and 2, the same values passed to rasterize_glyph below.
    const GlyphKey first_key{0, glyph_of(fonts[0], 'Q'), 40 * 64, 1, 2};
    const GlyphLookup first = cache.find_or_add(fonts, first_key);
    ASSERT_NE(first.glyph, nullptr) << first.error;
    ASSERT_GT(first.glyph->rect.width, 0u);
    // The first add marks exactly its own rectangle dirty, and taking it clears it. A later hit
    // returns the same pointer and marks nothing.
    EXPECT_EQ(cache.take_dirty(), first.glyph->rect);
    EXPECT_EQ(cache.take_dirty(), std::nullopt);
    EXPECT_EQ(cache.find_or_add(fonts, first_key).glyph, first.glyph);
    EXPECT_EQ(cache.glyph_count(), 1u);
    EXPECT_EQ(cache.take_dirty(), std::nullopt);

    // Fill until the cache has doubled twice: the first glyph's texels must still be there.
    for (char32_t c = 'A'; cache.side_px() < 256; ++c) {
        ASSERT_LE(c, U'z');
        ASSERT_NE(cache.find_or_add(fonts, GlyphKey{0, glyph_of(fonts[0], c), 40 * 64, 0, 0}).glyph,
                  nullptr);
    }
    // A fresh rasterisation with the same key is the reference. first.glyph must still point to
    // the glyph's entry after growth.
    const GlyphRasterResult again = rasterize_glyph(fonts[0], first_key.glyph_id, 40 * 64, {1, 2}, 4096);
    ASSERT_TRUE(again.ok);
    const AtlasRect& rect = first.glyph->rect;
    ASSERT_EQ(again.bitmap.width, rect.width);
    ASSERT_EQ(again.bitmap.height, rect.height);
    for (std::uint32_t row = 0; row < rect.height; ++row) {
        for (std::uint32_t col = 0; col < rect.width; ++col) {
            // The cache image is one byte per texel with a row stride of side_px. Texel (col, row)
            // of the glyph is therefore at (rect.y + row) * side + rect.x + col.
            ASSERT_EQ(cache.image()[(rect.y + row) * cache.side_px() + rect.x + col],
                      again.bitmap.coverage[row * rect.width + col])
                << row << "," << col;
        }
    }
}

TEST(GlyphCacheTest, AGlyphLargerThanTheLargestTextureIsAnError) {
    GlyphCache cache(64, 128);
    // A 400 px 'W' cannot fit a cache whose limit is 128, so the lookup gives no glyph and an
    // error that names the limit.
    const GlyphLookup lookup =
        cache.find_or_add(demo_fonts(), GlyphKey{0, glyph_of(demo_fonts()[0], 'W'), 400 * 64, 0, 0});
    EXPECT_EQ(lookup.glyph, nullptr);
    EXPECT_NE(lookup.error.find("larger than 128 px"), std::string::npos) << lookup.error;
}

// Coverage-weighted centre of a bitmap, in pixels relative to the glyph's origin pixel.
std::pair<double, double> ink_centre(const GlyphBitmap& bitmap) {
    // Each texel is weighted at its centre (+0.5), offset by the bitmap's left and top, so the
    // result is in pixels from the origin pixel with y growing downward.
    double sum = 0, sx = 0, sy = 0;
    for (std::uint32_t row = 0; row < bitmap.height; ++row) {
        for (std::uint32_t col = 0; col < bitmap.width; ++col) {
            const double c = bitmap.coverage[row * bitmap.width + col];
            sum += c;
            sx += c * (static_cast<double>(bitmap.left) + col + 0.5);
            sy += c * (static_cast<double>(bitmap.top) + row + 0.5);
        }
    }
    return {sx / sum, sy / sum};
}

TEST(GlyphRasterizerTest, SubpixelStepsShiftTheInkRightAndDown) {
    const Font& font = demo_fonts()[0];
    const std::uint32_t glyph = glyph_of(font, 'H');
    const GlyphRasterResult base = rasterize_glyph(font, glyph, 30 * 64, {0, 0}, 4096);
    ASSERT_TRUE(base.ok) << base.error;
    const auto [x0, y0] = ink_centre(base.bitmap);
    // A shift of step / kSubpixelSteps pixels must move the centre by that much along its own axis
    // and by nothing along the other, within 0.02 px.
    for (std::uint32_t step = 1; step < kSubpixelSteps; ++step) {
        SCOPED_TRACE(step);
        const GlyphRasterResult right = rasterize_glyph(font, glyph, 30 * 64, {step, 0}, 4096);
        const GlyphRasterResult down = rasterize_glyph(font, glyph, 30 * 64, {0, step}, 4096);
        ASSERT_TRUE(right.ok && down.ok);
        const double expected = static_cast<double>(step) / kSubpixelSteps;
        EXPECT_NEAR(ink_centre(right.bitmap).first - x0, expected, 0.02);
        EXPECT_NEAR(ink_centre(right.bitmap).second - y0, 0.0, 0.02);
        EXPECT_NEAR(ink_centre(down.bitmap).second - y0, expected, 0.02);
        EXPECT_NEAR(ink_centre(down.bitmap).first - x0, 0.0, 0.02);
    }
}

TEST(GlyphRasterizerTest, TheBaselineSitsAtTheOriginAndNotdefHasInk) {
    const Font& font = demo_fonts()[0];
    // 'H' stands on the baseline: its bitmap ends exactly at the origin row.
    const GlyphRasterResult h = rasterize_glyph(font, glyph_of(font, 'H'), 40 * 64, {0, 0}, 4096);
    ASSERT_TRUE(h.ok);
    // top is negative (above the baseline) and top + height equals 0, so the last bitmap row is
    // the one just above the origin row.
    EXPECT_EQ(h.bitmap.top + static_cast<std::int32_t>(h.bitmap.height), 0);
    EXPECT_LT(h.bitmap.top, 0);

    // Glyph 0 is .notdef. It must rasterise to a non-empty bitmap with at least one fully covered
    // texel.
    const GlyphRasterResult notdef = rasterize_glyph(font, 0, 40 * 64, {0, 0}, 4096);
    ASSERT_TRUE(notdef.ok) << notdef.error;
    EXPECT_GT(notdef.bitmap.width, 0u);
    EXPECT_TRUE(std::any_of(notdef.bitmap.coverage.begin(), notdef.bitmap.coverage.end(),
                            [](std::uint8_t c) { return c == 255; }));

    // A space succeeds with an empty bitmap: width times height is zero.
    const GlyphRasterResult space = rasterize_glyph(font, glyph_of(font, ' '), 40 * 64, {0, 0}, 4096);
    ASSERT_TRUE(space.ok);
    EXPECT_EQ(space.bitmap.width * space.bitmap.height, 0u);
}

}  // namespace
