// The overlay sections of one frame: visibility window, fades (including zero, negative and
// overlapping fades), size and position scaling with the render size, the shadow's fixed offset
// and opacity, and the drawing order.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text/text_overlays.h"

namespace {

// Builds an overlay with fixed text, position, a 48 px size and a colour of alpha 0.8. Each test
// then sets only the window and fades, overriding other fields afterwards where it needs to.
TextOverlayDef overlay(float start, float end, float fade_in, float fade_out) {
    TextOverlayDef def;
    def.text = "qvx";
    def.start = start;
    def.end = end;
    def.x = 0.25f;
    def.y = 0.5f;
    def.size = 48.0f;
    def.color = {1.0f, 0.5f, 0.25f, 0.8f};
    def.fade_in = fade_in;
    def.fade_out = fade_out;
    return def;
}

// Inside the window, with start and end both included, alpha is 0.8 times a fade factor. On the
// way in the factor is (t - start) / fade_in, so 11 gives 1/2 and alpha 0.4. On the way out it is
// (end - t) / fade_out, so 18 gives 2/4 and alpha 0.4. Outside the window nothing is drawn.
TEST(OverlayFadeTest, OpacityAtEveryStageOfTheWindow) {
    struct Case {
        const char* what;
        TextOverlayDef def;
        float t;
        bool visible;
        float alpha;  // of the main section; the shadow's is 0.7 times it
    };
    const TextOverlayDef fades = overlay(10.0f, 20.0f, 2.0f, 4.0f);
    // Zero and negative fades give full alpha right at both edges, with no NaN from dividing by
    // them.
    const TextOverlayDef no_fades = overlay(10.0f, 20.0f, 0.0f, 0.0f);
    const TextOverlayDef negative = overlay(10.0f, 20.0f, -1.0f, -2.0f);
    // Fades longer than the window together: the fade-in rules while it lasts, then the fade-out
    // takes over at once (0.8 * 1/3 at e = 3, after 0.8 * 2.9/3 just before).
    const TextOverlayDef overlapping = overlay(0.0f, 4.0f, 3.0f, 3.0f);
    // With fades of 3 in a window of 4, the fade-out factor at 1.5 would be 2.5/3, yet only the
    // fade-in's 1.5/3 applies, giving 0.4.
    const std::vector<Case> cases = {
        {"just before start", fades, 9.99f, false, 0.0f},
        {"at start, fading in", fades, 10.0f, true, 0.0f},
        {"half-way into the fade-in", fades, 11.0f, true, 0.4f},
        {"fade-in just over", fades, 12.0f, true, 0.8f},
        {"middle", fades, 15.0f, true, 0.8f},
        {"half-way through the fade-out", fades, 18.0f, true, 0.4f},
        {"at end, faded out", fades, 20.0f, true, 0.0f},
        {"just after end", fades, 20.01f, false, 0.0f},
        {"zero fades at start", no_fades, 10.0f, true, 0.8f},
        {"zero fades at end", no_fades, 20.0f, true, 0.8f},
        {"negative fades at start", negative, 10.0f, true, 0.8f},
        {"negative fades at end", negative, 20.0f, true, 0.8f},
        {"overlap: fade-in only, though the fade-out has begun", overlapping, 1.5f, true, 0.4f},
        {"overlap: last moment of the fade-in", overlapping, 2.9f, true, 0.8f * 2.9f / 3.0f},
        {"overlap: the fade-out applies at once", overlapping, 3.0f, true, 0.8f / 3.0f},
        {"overlap: at end", overlapping, 4.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TextOverlayDef> overlays = {c.def};
        // Every case renders at 2520 x 1080; only the time and the fades vary.
        const std::vector<TextSection> sections = build_overlay_sections(overlays, 2520, 1080, c.t);
        if (!c.visible) {
            EXPECT_TRUE(sections.empty());
            continue;
        }
        // A visible overlay yields two sections: the shadow at index 0, drawn before the text at
        // 1.
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_NEAR(sections[1].color[3], c.alpha, 1e-6f);
        EXPECT_NEAR(sections[0].color[3], c.alpha * 0.7f, 1e-6f);
        EXPECT_FALSE(std::isnan(sections[1].color[3]));
    }
}

// scale_px is the size times height / 1080, so 48 * 720 / 1080 = 32. The position is x times width
// and y times height, so 0.25 * 1680 = 420 and 0.1 * 720 = 72.
TEST(OverlaySectionsTest, SizeAndPositionFollowTheRenderSize) {
    struct Case {
        std::uint32_t width, height;
        float x, y;
        float scale;
        float text_x, text_y;
    };
    const std::vector<Case> cases = {
        {2520, 1080, 0.5f, 0.5f, 48.0f, 1260.0f, 540.0f},
        {1680, 720, 0.25f, 0.1f, 32.0f, 420.0f, 72.0f},
        {5040, 2160, 0.0f, 1.0f, 96.0f, 0.0f, 2160.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        TextOverlayDef def = overlay(0.0f, 10.0f, 0.0f, 0.0f);
        def.x = c.x;
        def.y = c.y;
        const std::vector<TextOverlayDef> overlays = {def};
        const std::vector<TextSection> sections =
            build_overlay_sections(overlays, c.width, c.height, 5.0f);
        ASSERT_EQ(sections.size(), 2u);
        const TextSection& shadow = sections[0];
        const TextSection& text = sections[1];
        EXPECT_FLOAT_EQ(text.scale_px, c.scale);
        EXPECT_FLOAT_EQ(shadow.scale_px, c.scale);
        EXPECT_FLOAT_EQ(text.x_px, c.text_x);
        EXPECT_FLOAT_EQ(text.y_px, c.text_y);
        // The shadow's offset stays 1.5 px whatever the render size.
        EXPECT_FLOAT_EQ(shadow.x_px, c.text_x + 1.5f);
        EXPECT_FLOAT_EQ(shadow.y_px, c.text_y + 1.5f);
    }
}

// The hidden overlay drops out entirely, and the other two give shadow, text, shadow, text, in
// list order.
TEST(OverlaySectionsTest, ShadowThenTextPerOverlayInListOrder) {
    TextOverlayDef first = overlay(0.0f, 10.0f, 0.0f, 0.0f);
    first.text = "first\nline two";
    TextOverlayDef hidden = overlay(20.0f, 30.0f, 0.0f, 0.0f);
    hidden.text = "hidden";
    TextOverlayDef empty = overlay(0.0f, 10.0f, 0.0f, 0.0f);
    empty.text = "";
    empty.color = {0.1f, 0.2f, 0.3f, 1.0f};
    const std::vector<TextOverlayDef> overlays = {first, hidden, empty};

    const std::vector<TextSection> sections = build_overlay_sections(overlays, 2520, 1080, 5.0f);
    ASSERT_EQ(sections.size(), 4u);
    // The sections borrow the overlays' own strings.
    EXPECT_EQ(sections[0].text.data(), overlays[0].text.data());
    EXPECT_EQ(sections[1].text.data(), overlays[0].text.data());
    EXPECT_EQ(sections[1].text, "first\nline two");
    // An empty text still makes its two sections, so the frame's text pass runs.
    EXPECT_EQ(sections[2].text.data(), overlays[2].text.data());
    EXPECT_TRUE(sections[3].text.empty());

    // Every section uses font 0 at depth 0, whatever the overlay.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sections[i].font_index, 0u);
        EXPECT_EQ(sections[i].depth, 0.0f);
    }
    // The shadow is black with the text's alpha times 0.7, here 0.8 * 0.7; the text keeps the
    // overlay's colour exactly.
    const std::array<float, 4> shadow_color = {0.0f, 0.0f, 0.0f, 0.8f * 0.7f};
    EXPECT_EQ(sections[0].color, shadow_color);
    const std::array<float, 4> text_color = {1.0f, 0.5f, 0.25f, 0.8f};
    EXPECT_EQ(sections[1].color, text_color);
    const std::array<float, 4> empty_color = {0.1f, 0.2f, 0.3f, 1.0f};
    EXPECT_EQ(sections[3].color, empty_color);
}

// t = 3 lies after the window from 1 to 2 and before the one from 5 to 6, so neither shows; an
// empty list gives no sections either.
TEST(OverlaySectionsTest, NothingVisibleGivesNoSections) {
    const std::vector<TextOverlayDef> overlays = {overlay(1.0f, 2.0f, 0.5f, 0.5f),
                                                  overlay(5.0f, 6.0f, 0.0f, 0.0f)};
    EXPECT_TRUE(build_overlay_sections(overlays, 2520, 1080, 3.0f).empty());
    EXPECT_TRUE(build_overlay_sections({}, 2520, 1080, 3.0f).empty());
}

}  // namespace
