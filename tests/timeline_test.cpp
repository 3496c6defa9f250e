// The pure timeline: phase selection and fade, the post-processing curve, the tracks and the
// letterbox scale, each over a table of its boundary cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/timeline/letterbox.h"
#include "engine/timeline/phase_selection.h"
#include "engine/timeline/post_effects.h"
#include "engine/timeline/tracks.h"

namespace {

// The times select_active_phase reads from each entry; as the cases below show, an entry holds the
// half-open interval [start, start + duration).
struct PhaseTimes {
    float start;
    float duration;
    float fade_in;
    float fade_out;
};

// Gaps, an overlap and both interval ends are covered. A hit is an ActivePhase of the entry's
// index, the time since its start and its fade.
TEST(PhaseSelection, FirstPhaseHoldingTheTimeWithHalfOpenIntervals) {
    // 0-4 (fades 1/1), 4-10 (no fades), 8-12 overlapping the second, gap 12-20, 20-21.
    const std::vector<PhaseTimes> phases = {
        {0.0f, 4.0f, 1.0f, 1.0f},
        {4.0f, 6.0f, 0.0f, 0.0f},
        {8.0f, 4.0f, 0.0f, 0.0f},
        {20.0f, 1.0f, 0.0f, 0.0f},
    };
    struct Case {
        float t;
        std::optional<ActivePhase> expected;
    };
    // At 3.5 s phase 0 is half a second into its one-second fade-out, so fade = (4 - 3.5) / 1 =
    // 0.5. At 10 s phase 1 has ended, and phase 2, begun at 8 s, is 2 s in.
    const Case cases[] = {
        {-0.5f, std::nullopt},                  // before the first phase
        {0.0f, ActivePhase{0, 0.0f, 0.0f}},     // start is inclusive; fade-in starts at 0
        {3.5f, ActivePhase{0, 3.5f, 0.5f}},
        {4.0f, ActivePhase{1, 0.0f, 1.0f}},     // end is exclusive; the next one starts there
        {9.0f, ActivePhase{1, 5.0f, 1.0f}},     // overlap: the earlier entry wins
        {10.0f, ActivePhase{2, 2.0f, 1.0f}},
        {12.0f, std::nullopt},                  // gap
        {20.5f, ActivePhase{3, 0.5f, 1.0f}},
        {21.0f, std::nullopt},                  // after the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        EXPECT_EQ(select_active_phase(std::span<const PhaseTimes>(phases), c.t), c.expected);
    }
    // An empty span holds no phase, so any time gives nullopt.
    EXPECT_EQ(select_active_phase(std::span<const PhaseTimes>(), 1.0f), std::nullopt);
}

// The end, start + duration, is computed in float: 0.1f + 0.2f equals 0.3f, so t = 0.3f lies on
// the exclusive end and no phase is active.
TEST(PhaseSelection, EndComparesInSinglePrecision) {
    // 0.1 + 0.2 rounds to exactly 0.3f in single precision (not in double), so 0.3 is past the end.
    const PhaseTimes phase{0.1f, 0.2f, 0.0f, 0.0f};
    // This holds the premise. If the sum did not round to exactly 0.3f, the next check would no
    // longer sit on the boundary.
    ASSERT_EQ(0.1f + 0.2f, 0.3f);
    EXPECT_EQ(select_active_phase(std::span<const PhaseTimes>(&phase, 1), 0.3f), std::nullopt);
}

// phase_fade(phase_time, duration, fade_in, fade_out). While phase_time is inside the fade-in, its
// ramp phase_time / fade_in decides. After that the fade-out ramp (duration - phase_time) /
// fade_out applies once it has begun. Zero or negative lengths give full opacity.
TEST(PhaseFade, RampsAndTheirPrecedence) {
    struct Case {
        float phase_time, duration, fade_in, fade_out;
        float expected;
    };
    // At 9 s of 10 with a 2 s fade-out, fade = (10 - 9) / 2 = 0.5. With 6 s ramps at 7 s the
    // fade-in is over, so the fade-out gives (10 - 7) / 6 = 0.5.
    const Case cases[] = {
        {1.0f, 10.0f, 2.0f, 2.0f, 0.5f},
        {5.0f, 10.0f, 2.0f, 2.0f, 1.0f},
        {8.0f, 10.0f, 2.0f, 2.0f, 1.0f},     // exactly at the start of the fade-out: not yet
        {9.0f, 10.0f, 2.0f, 2.0f, 0.5f},
        {5.0f, 10.0f, 6.0f, 6.0f, 5.0f / 6.0f},  // overlapping ramps: fade-in first
        {7.0f, 10.0f, 6.0f, 6.0f, 0.5f},         // then the fade-out, at once
        {0.0f, 10.0f, 0.0f, 2.0f, 1.0f},         // no fade-in: full at the start, no 0/0
        {9.99f, 10.0f, 2.0f, 0.0f, 1.0f},        // no fade-out
        {0.0f, 10.0f, 2.0f, 2.0f, 0.0f},         // first instant of a fade-in
        {1.0f, 10.0f, -1.0f, -1.0f, 1.0f},       // negative lengths never ramp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "p " << c.phase_time << " d " << c.duration
                                          << " in " << c.fade_in << " out " << c.fade_out);
        // FLOAT_EQ allows a few ULPs, because values such as 5/6 do not come out exact.
        EXPECT_FLOAT_EQ(phase_fade(c.phase_time, c.duration, c.fade_in, c.fade_out), c.expected);
    }
}

// Keyframes are {time, effect1, effect2}. A time at or before the first entry gives the first
// entry, and at or after the last gives the last, judged by list position rather than by the
// smallest or largest time. Times in between are found by scanning adjacent pairs as half-open [a,
// b).
TEST(PostEffects, CurveBetweenAndBeyondItsKeyframes) {
    using K = PostEffectKeyframe;
    struct Case {
        const char* what;
        std::vector<K> keys;
        float t;
        PostEffects expected;
    };
    // "between" traces as f = 2.5 / 10 = 0.25: effect1 is 0.25 and effect2 is 10 + 20 * 0.25 = 15.
    const std::vector<K> two = {{0.0f, 0.0f, 10.0f}, {10.0f, 1.0f, 30.0f}};
    // Two keys at 5 s make a step. At exactly 5 s the pair 0-5 has ended and 5-5 is empty, so 5-10
    // starts from the second key's 3.
    const std::vector<K> step = {{0.0f, 0.0f, 0.0f}, {5.0f, 1.0f, 1.0f}, {5.0f, 3.0f, 3.0f},
                                 {10.0f, 4.0f, 4.0f}};
    const std::vector<K> step_first = {{5.0f, 1.0f, 1.0f}, {5.0f, 3.0f, 3.0f}, {10.0f, 4.0f, 4.0f}};
    // Here the first entry's time is 10 and the last's is 5. So 7 s is "before the first" and gets
    // 1, and 10.5 s is "after the last" and gets 2.
    const std::vector<K> unordered = {{10.0f, 1.0f, 1.0f}, {5.0f, 2.0f, 2.0f}};
    const std::vector<K> unordered_long = {{0.0f, 1.0f, 1.0f}, {8.0f, 2.0f, 2.0f},
                                           {4.0f, 3.0f, 3.0f}, {10.0f, 4.0f, 4.0f}};
    const std::vector<K> shipped_pair = {{16.0f, 0.1f, 0.5f}, {32.0f, 0.25f, 0.4f}};
    const Case cases[] = {
        {"empty", {}, 3.0f, {0.0f, 0.0f}},
        {"single, before", {{2.0f, 0.3f, -4.0f}}, -100.0f, {0.3f, -4.0f}},
        {"single, after", {{2.0f, 0.3f, -4.0f}}, 100.0f, {0.3f, -4.0f}},
        {"before the first", two, -1.0f, {0.0f, 10.0f}},
        {"at the first", two, 0.0f, {0.0f, 10.0f}},
        {"between", two, 2.5f, {0.25f, 15.0f}},
        {"at the last", two, 10.0f, {1.0f, 30.0f}},
        {"after the last", two, 20.0f, {1.0f, 30.0f}},
        {"at an inner keyframe", step, 5.0f, {3.0f, 3.0f}},
        {"just before a step", step, 4.999f, {4.999f / 5.0f, 4.999f / 5.0f}},
        {"step at the first two entries", step_first, 5.0f, {1.0f, 1.0f}},
        {"unordered, below the first", unordered, 7.0f, {1.0f, 1.0f}},
        {"unordered, at the first", unordered, 10.0f, {1.0f, 1.0f}},
        {"unordered, past the first", unordered, 10.5f, {2.0f, 2.0f}},
        // Pairs in list order: 0-8, 8-4 (never matches), 4-10. 9 is found in the last one.
        {"unordered long, later pair", unordered_long, 9.0f,
         {(4.0f - 3.0f) * (5.0f / 6.0f) + 3.0f, (4.0f - 3.0f) * (5.0f / 6.0f) + 3.0f}},
        {"unordered long, first pair", unordered_long, 2.0f, {1.25f, 1.25f}},
        // Between the first and last entries some pair always holds t; only a NaN time escapes
        // every comparison and gets the first entry.
        {"no pair holds t", two, std::numeric_limits<float>::quiet_NaN(), {0.0f, 10.0f}},
        // Values from single-precision arithmetic in the order (b - a) * f + a; the other usual
        // form a * (1 - f) + b * f gives 0x1.fe147ap-3 and 0x1.9a3d72p-2 here.
        {"operation order", shipped_pair, 31.9f, {0x1.fe147cp-3f, 0x1.9a3d7p-2f}},
        {"unclamped values", {{0.0f, -2.0f, 5.0f}, {1.0f, 2.0f, 7.0f}}, 0.5f, {0.0f, 6.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PostEffects got = evaluate_post_effects(c.keys, c.t);
        // Exact equality, since the operation-order case depends on the bits that single-precision
        // (b - a) * f + a produces.
        EXPECT_EQ(got.effect1, c.expected.effect1);
        EXPECT_EQ(got.effect2, c.expected.effect2);
    }
}

// A key is {time, value, mode}, and the mode of a pair's first key shapes f. Step holds the first
// value. Linear uses f, Smooth 3f² - 2f³ and Ramp f². With 2 to 10 over 4 s at f = 0.25, they give
// 2, 4, 2 + 8 * 0.15625 and 2 + 8 * 0.0625.
TEST(Tracks, KeysReadAsThePostCurveReadsThemShapedByTheFirstKeysMode) {
    using I = TrackInterpolation;
    struct Case {
        const char* what;
        std::vector<TrackKeyDef> keys;
        float t;
        float expected;
    };
    // From 2 at 0 s to 10 at 4 s: at 1 s, f = 0.25.
    const auto pair = [](I mode) { return std::vector<TrackKeyDef>{{0.0f, 2.0f, mode}, {4.0f, 10.0f, I::Step}}; };
    // At 7.5 s the pair 5-10 starts at the Ramp key with f = 0.5, so 3 + 1 * 0.25 = 3.25. At 4 s
    // the pair 0-5 is Linear with f = 0.8.
    const std::vector<TrackKeyDef> step = {{0.0f, 0.0f, I::Linear}, {5.0f, 1.0f, I::Linear},
                                           {5.0f, 3.0f, I::Ramp}, {10.0f, 4.0f, I::Linear}};
    const std::vector<TrackKeyDef> step_first = {{5.0f, 1.0f, I::Linear}, {5.0f, 3.0f, I::Linear},
                                                 {10.0f, 4.0f, I::Linear}};
    const std::vector<TrackKeyDef> unordered = {{10.0f, 1.0f, I::Linear}, {5.0f, 2.0f, I::Linear}};
    // At 4 s the Smooth pair 0-8 has f = 0.5, giving 1.5. At 9 s the Ramp pair 4-10 has f = 5/6,
    // giving (5/6)² + 3.
    const std::vector<TrackKeyDef> unordered_long = {{0.0f, 1.0f, I::Smooth}, {8.0f, 2.0f, I::Linear},
                                                     {4.0f, 3.0f, I::Ramp}, {10.0f, 4.0f, I::Linear}};
    // The step case toward infinity expects 1, not NaN: a step must yield the first value
    // outright, since (inf - 1) * 0 is NaN.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"no keys", {}, 3.0f, 0.0f},
        {"single key, before", {{2.0f, 0.5f, I::Ramp}}, -100.0f, 0.5f},
        {"single key, after", {{2.0f, 0.5f, I::Step}}, 100.0f, 0.5f},
        {"step", pair(I::Step), 1.0f, 2.0f},
        {"linear", pair(I::Linear), 1.0f, 4.0f},
        {"smooth", pair(I::Smooth), 1.0f, 2.0f + 8.0f * 0.15625f},
        {"ramp", pair(I::Ramp), 1.0f, 2.0f + 8.0f * 0.0625f},
        {"smooth, halfway", pair(I::Smooth), 2.0f, 6.0f},
        {"step, just before the next key", pair(I::Step), 3.999f, 2.0f},
        {"before the first", pair(I::Linear), -1.0f, 2.0f},
        {"at the first", pair(I::Ramp), 0.0f, 2.0f},
        {"at the last, whatever its mode", pair(I::Smooth), 4.0f, 10.0f},
        {"after the last", pair(I::Linear), 9.0f, 10.0f},
        {"equal times: toward the first of them", step, 4.0f, 0.8f},
        {"equal times: the second at the time", step, 5.0f, 3.0f},
        {"equal times: from the second, in its mode", step, 7.5f, 3.25f},
        {"equal times at the first two entries", step_first, 5.0f, 1.0f},
        {"unordered, below the first", unordered, 7.0f, 1.0f},
        {"unordered, past the first", unordered, 10.5f, 2.0f},
        // Pairs in list order: 0-8 (smooth), 8-4 (never matches), 4-10 (ramp). 9 is found in the last.
        {"unordered long, first pair", unordered_long, 4.0f, 1.5f},
        {"unordered long, later pair", unordered_long, 9.0f, (5.0f / 6.0f) * (5.0f / 6.0f) + 3.0f},
        {"NaN time gets the first key", pair(I::Linear), std::numeric_limits<float>::quiet_NaN(), 2.0f},
        {"step toward an infinite value", {{0.0f, 1.0f, I::Step}, {1.0f, inf, I::Linear}}, 0.5f, 1.0f},
        {"values unclamped", {{0.0f, -2.0f, I::Linear}, {1.0f, 2.0f, I::Linear}}, 0.25f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sample_track(c.keys, c.t), c.expected);
    }
}

// Each track fills one four-channel half-float texel, in list order, sampled at t = 1. The value
// goes in the first channel, zeros in the next two and one in the last. A track with no keys
// samples as 0.
TEST(Tracks, TexelsHoldEachTracksValueInSceneOrder) {
    const std::vector<TrackDef> tracks = {
        {"a", {{0.0f, 0.0f, TrackInterpolation::Linear}, {2.0f, 1.0f, TrackInterpolation::Linear}}},
        {"empty", {}},
        {"big", {{0.0f, 70000.0f, TrackInterpolation::Linear}}},
    };
    // These are IEEE half-precision bit patterns. 70000 is above the largest finite half (65504),
    // so the "big" track stores infinity.
    constexpr std::uint16_t kOne = 0x3C00;
    constexpr std::uint16_t kHalf = 0x3800;
    constexpr std::uint16_t kInfinity = 0x7C00;
    ASSERT_EQ(tracks_texture_width(tracks.size()), 3u);
    // Every entry starts as 0xFFFF, so any channel the fill left untouched would fail the
    // comparison.
    std::vector<std::uint16_t> texels(3 * 4, 0xFFFF);
    fill_tracks_texels(tracks, 1.0f, texels);
    EXPECT_EQ(texels, (std::vector<std::uint16_t>{kHalf, 0, 0, kOne, 0, 0, 0, kOne, kInfinity, 0, 0, kOne}));

    // No tracks still make one texel.
    ASSERT_EQ(tracks_texture_width(0), 1u);
    std::vector<std::uint16_t> one_texel(4, 0xFFFF);
    fill_tracks_texels({}, 1.0f, one_texel);
    EXPECT_EQ(one_texel, (std::vector<std::uint16_t>{0, 0, 0, kOne}));
}

// The render picture keeps its aspect inside the target. The axis on which the target is
// relatively longer is scaled down, leaving bars there. For 1920x1080, 1.778 / 2.333 = 0.7619 on
// y; for 3440x1440, 2.333 / 2.389 = 0.9767 on x.
TEST(LetterboxScale, BarsOnTheLongSideOfTheTarget) {
    struct Case {
        uint32_t target_width, target_height, render_width, render_height;
        CopyScale expected;
    };
    const Case cases[] = {
        {1920, 1080, 2520, 1080, {1.0f, (1920.0f / 1080.0f) / (2520.0f / 1080.0f)}},  // 0.7619
        {3440, 1440, 2520, 1080, {(2520.0f / 1080.0f) / (3440.0f / 1440.0f), 1.0f}},  // 0.9767
        {2520, 1080, 2520, 1080, {1.0f, 1.0f}},
        {630, 270, 630, 270, {1.0f, 1.0f}},
        {1, 1, 2520, 1080, {1.0f, (1.0f / 1.0f) / (2520.0f / 1080.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target_width << "x" << c.target_height);
        const CopyScale got =
            letterbox_scale(c.target_width, c.target_height, c.render_width, c.render_height);
        // Exact equality: the expected scales are written as the same float divisions.
        EXPECT_EQ(got, c.expected);
    }
    // These tie the exact expressions above to their decimal values.
    EXPECT_NEAR(letterbox_scale(1920, 1080, 2520, 1080).y, 0.7619f, 1e-4f);
    EXPECT_NEAR(letterbox_scale(3440, 1440, 2520, 1080).x, 0.9767f, 1e-4f);
}

}  // namespace
