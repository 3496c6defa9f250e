// Text layout with the demo's own overlay font: line breaks (and what is not one), line
// spacing, unbounded lines, missing characters kept as .notdef, and every character the
// shipped scene's overlays use being present in the font.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text/fonts.h"
#include "engine/text/text_layout.h"
#include "main/store/asset_store.h"
#include "main/scene/scene.h"

namespace {

// Loads the fonts from the source tree's assets once per test program; the function-local static
// keeps the vector alive, so the references handed out stay valid across tests.
const std::vector<Font>& demo_fonts() {
    static const std::vector<Font> fonts = load_fonts(AssetStore::from_directory(LUMOX_SOURCE_DIR));
    return fonts;
}

// Assumes load_fonts gives at least one font; index 0 is the font every test here lays out with.
const Font& square() { return demo_fonts()[0]; }

// split_lines breaks at LF, CR, CR LF (as one break), VT, FF, NEL, U+2028 and U+2029. Empty input
// still gives one empty line, and a trailing break adds an empty last line.
TEST(SplitLinesTest, BreaksAtHardLineBreaksOnly) {
    struct Case {
        const char* what;
        std::string_view text;
        std::vector<std::string_view> lines;
    };
    // The last three rows hold a tab or characters whose UTF-8 shares lead bytes with NEL or the
    // separators; all of them must stay inside the line.
    const std::vector<Case> cases = {
        {"empty", "", {""}},
        {"no break", "one line", {"one line"}},
        {"LF", "a\nb", {"a", "b"}},
        {"CR LF is one break", "a\r\nb", {"a", "b"}},
        {"CR alone", "a\rb", {"a", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"blank line", "a\n\nb", {"a", "", "b"}},
        {"trailing break", "a\n", {"a", ""}},
        {"VT and FF", "a\vb\fc", {"a", "b", "c"}},
        {"NEL", "a\xC2\x85" "b", {"a", "b"}},
        {"line separator", "a\xE2\x80\xA8" "b", {"a", "b"}},
        {"paragraph separator", "a\xE2\x80\xA9" "b", {"a", "b"}},
        {"copyright sign is no break", "a\xC2\xA9" "b", {"a\xC2\xA9" "b"}},
        {"em dash is no break", "a\xE2\x80\x94" "b", {"a\xE2\x80\x94" "b"}},
        {"tab is no break", "a\tb", {"a\tb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(split_lines(c.text), c.lines);
    }
}

TEST(TextLayoutTest, LinesStartLeftAndStepByTheFontsLineHeight) {
    const float scale = 40.0f;
    const TextBlockLayout layout = lay_out_text(square(), "ab\ncd", scale);
    ASSERT_EQ(layout.glyphs.size(), 4u);
    EXPECT_EQ(layout.line_count, 2u);

    const FontMetrics& m = square().metrics();
    // The scale is the pixel height of the full ascender-to-descender span. For a font with
    // ascender 800 and descender -200, scale 40 gives 0.04 px per unit and a first baseline 32 px
    // down.
    const float px_per_unit = scale / (m.ascender - m.descender);
    EXPECT_FLOAT_EQ(layout.glyphs[0].x_px, 0.0f);
    EXPECT_FLOAT_EQ(layout.glyphs[0].baseline_px, m.ascender * px_per_unit);
    EXPECT_GT(layout.glyphs[1].x_px, 0.0f);
    EXPECT_FLOAT_EQ(layout.glyphs[2].x_px, 0.0f);
    // Lines step by ascender - descender + line_gap units, so the line gap adds to the height the
    // scale covers.
    EXPECT_FLOAT_EQ(layout.glyphs[2].baseline_px - layout.glyphs[0].baseline_px,
                    (m.ascender - m.descender + m.line_gap) * px_per_unit);
    EXPECT_FLOAT_EQ(layout.glyphs[3].baseline_px, layout.glyphs[2].baseline_px);
}

// 100 copies of "word " make 500 ASCII characters with one glyph each, all on one baseline and
// each right of the last. 5000 px at 36 px means more than 10 px per glyph on average.
TEST(TextLayoutTest, ALongLineIsNeverWrapped) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "word ";
    const TextBlockLayout layout = lay_out_text(square(), text, 36.0f);
    EXPECT_EQ(layout.line_count, 1u);
    ASSERT_EQ(layout.glyphs.size(), text.size());
    for (std::size_t i = 1; i < layout.glyphs.size(); ++i) {
        EXPECT_EQ(layout.glyphs[i].baseline_px, layout.glyphs[0].baseline_px);
        EXPECT_GT(layout.glyphs[i].x_px, layout.glyphs[i - 1].x_px);
    }
    EXPECT_GT(layout.width_px, 5000.0f);
}

// Doubling the scale must double every position and the width, within EXPECT_FLOAT_EQ's few units
// of rounding.
TEST(TextLayoutTest, PositionsScaleLinearlyWithThePixelScale) {
    const TextBlockLayout small = lay_out_text(square(), "LUMOX qvx", 48.0f);
    const TextBlockLayout large = lay_out_text(square(), "LUMOX qvx", 96.0f);
    ASSERT_EQ(small.glyphs.size(), large.glyphs.size());
    for (std::size_t i = 0; i < small.glyphs.size(); ++i) {
        EXPECT_FLOAT_EQ(large.glyphs[i].x_px, 2.0f * small.glyphs[i].x_px);
        EXPECT_FLOAT_EQ(large.glyphs[i].baseline_px, 2.0f * small.glyphs[i].baseline_px);
    }
    EXPECT_FLOAT_EQ(large.width_px, 2.0f * small.width_px);
}

TEST(TextLayoutTest, EmptyTextOrUnusableScaleGivesNoGlyphs) {
    EXPECT_TRUE(lay_out_text(square(), "", 40.0f).glyphs.empty());
    // A lone line break gives two empty lines and so no glyphs; a scale that is zero, negative,
    // NaN or infinite gives none either.
    EXPECT_TRUE(lay_out_text(square(), "\n", 40.0f).glyphs.empty());
    for (const float scale : {0.0f, -12.0f, NAN, INFINITY}) {
        SCOPED_TRACE(scale);
        EXPECT_TRUE(lay_out_text(square(), "abc", scale).glyphs.empty());
    }
}

TEST(TextLayoutTest, AMissingCharacterBecomesTheNotdefGlyph) {
    // U+4E2D is far outside the font's Latin repertoire.
    const TextBlockLayout layout = lay_out_text(square(), "a\xE4\xB8\xAD" "b", 40.0f);
    // The character is kept as glyph 0, .notdef, rather than dropped.
    ASSERT_EQ(layout.glyphs.size(), 3u);
    EXPECT_NE(layout.glyphs[0].glyph_id, 0u);
    EXPECT_EQ(layout.glyphs[1].glyph_id, 0u);
    EXPECT_NE(layout.glyphs[2].glyph_id, 0u);
    // It takes room like any glyph: the b sits after it, not on top of it.
    EXPECT_GT(layout.glyphs[2].x_px, layout.glyphs[1].x_px);
}

// Lays out each overlay of the shipped scene at its own size; a glyph id of 0 would mean the font
// lacks one of its characters.
TEST(TextLayoutTest, EveryCharacterOfTheShippedOverlaysIsInTheOverlayFont) {
    const SceneConfig scene = load_scene(AssetStore::from_directory(LUMOX_SOURCE_DIR));
    ASSERT_FALSE(scene.text_overlays.empty());
    bool saw_bullet = false, saw_dash = false, saw_copyright = false;
    for (const TextOverlayDef& overlay : scene.text_overlays) {
        SCOPED_TRACE(overlay.text);
        saw_bullet |= overlay.text.find("\xE2\x80\xA2") != std::string::npos;
        saw_dash |= overlay.text.find("\xE2\x80\x94") != std::string::npos;
        saw_copyright |= overlay.text.find("\xC2\xA9") != std::string::npos;
        const TextBlockLayout layout = lay_out_text(square(), overlay.text, overlay.size);
        EXPECT_FALSE(layout.glyphs.empty());
        for (const PositionedGlyph& glyph : layout.glyphs) EXPECT_NE(glyph.glyph_id, 0u);
    }
    // The characters most likely to be missing from a hand-made font are really exercised.
    EXPECT_TRUE(saw_bullet && saw_dash && saw_copyright);
}

}  // namespace
