// The music analysis on a made-up track whose answers are known: sine bursts at known
// frequencies and times, noise clicks on a 120 bpm grid. Where the spectrum peaks and when,
// the loudness of a full-scale sine, onsets at the clicks and none inside a steady tone, the
// beat grid, the texel layout, and that the values do not depend on where the worker started.
// Also the float-to-half conversion the texels use.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "main/base/file_bytes.h"
#include "main/base/half_float.h"
#include "main/music/beat_phase.h"
#include "main/music/music_analysis.h"
#include "main/music/music_texels.h"

namespace {

constexpr int kRate = 44100;
constexpr double kLengthSeconds = 8.0;

struct Burst {
    double hz;
    double amplitude;
    double start;
    double end;
};
// A full-scale tone long enough to have a steady middle, and quieter ones: one where the track
// decimated for the low bands would fold it back below the split (9 kHz to 2025 Hz), one on each
// side of the split.
constexpr std::array kBursts{
    Burst{9000.0, 0.5, 0.2, 0.8},
    Burst{440.0, 1.0, 1.0, 3.0},
    Burst{3000.0, 0.5, 3.5, 4.0},
    Burst{2000.0, 0.25, 5.0, 5.5},
    Burst{70.0, 0.5, 4.2, 4.5},
};
// Clicks on the beats of 120 bpm with beat 0 at 6 s: 6.0, 6.5, 7.0, 7.5.
constexpr Tempo kTempo{120.0f, 6.0f};
constexpr std::array kClicks{6.0, 6.5, 7.0, 7.5};
constexpr int kClickSamples = 64;

// Stereo, both channels the same, so the mono mix is the signal itself.
std::unique_ptr<Sound> synthetic_track() {
    const auto frames = static_cast<std::size_t>(kLengthSeconds * kRate);
    std::vector<float> mono(frames, 0.0f);
    for (const Burst& burst : kBursts) {
        for (auto i = static_cast<std::size_t>(burst.start * kRate); i < static_cast<std::size_t>(burst.end * kRate); ++i) {
            mono[i] += static_cast<float>(burst.amplitude *
                                          std::sin(2.0 * std::numbers::pi * burst.hz * static_cast<double>(i) / kRate));
        }
    }
    std::uint32_t noise = 12345;
    for (double click : kClicks) {
        const auto at = static_cast<std::size_t>(click * kRate);
        for (std::size_t i = 0; i < kClickSamples; ++i) {
            noise = noise * 1664525u + 1013904223u;
            mono[at + i] = static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
        }
    }
    std::vector<float> stereo(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return std::make_unique<BufferedSound>(AudioFormat{kRate, 2}, std::move(stereo));
}

// Where a frequency falls on the band axis (band x is centred on 20 Hz * 1000^((x + 0.5)/512)).
double band_of(double hz) { return 512.0 * std::log(hz / 20.0) / std::log(1000.0) - 0.5; }

std::size_t peak_band(const MusicSample& music) {
    return static_cast<std::size_t>(std::max_element(music.level.begin(), music.level.end()) - music.level.begin());
}

float largest(const std::array<float, kMusicBands>& values) {
    return *std::max_element(values.begin(), values.end());
}

class MusicAnalysisTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        MusicAnalysis::Started started = MusicAnalysis::start(synthetic_track(), 0.0);
        ASSERT_NE(started.analysis, nullptr) << started.error;
        analysis_ = std::move(started.analysis);
    }
    static void TearDownTestSuite() { analysis_.reset(); }

    static MusicSample at(double seconds) {
        MusicSample music;
        analysis_->sample(seconds, music);
        return music;
    }
    static double hop_seconds() { return analysis_->grid().hop_seconds(); }
    // Another analysis of the same track reads the same values at `seconds`.
    static void expect_reference_at(MusicAnalysis& other, double seconds) {
        MusicSample music;
        other.sample(seconds, music);
        const MusicSample expected = at(seconds);
        EXPECT_EQ(music.level, expected.level);
        EXPECT_EQ(music.smoothed, expected.smoothed);
        EXPECT_EQ(music.onset, expected.onset);
        EXPECT_EQ(music.loudness, expected.loudness);
    }

    static std::unique_ptr<MusicAnalysis> analysis_;
};
std::unique_ptr<MusicAnalysis> MusicAnalysisTest::analysis_;

TEST_F(MusicAnalysisTest, GridIsTheMusicsOwnRateWithAHopOfAtMost12Ms) {
    const AnalysisGrid& grid = analysis_->grid();
    EXPECT_EQ(grid.sample_rate, kRate);
    EXPECT_LE(grid.hop_seconds(), 0.012);
    EXPECT_EQ(grid.frames, static_cast<std::size_t>(std::ceil(kLengthSeconds * kRate / static_cast<double>(grid.hop))));
}

// The peak in the middle of each burst lies within one band or half an FFT bin of the tone,
// whichever is wider; it rises and falls with the burst, the level at the edges passing half
// amplitude (-6 dB from the steady level) within one hop of them.
TEST_F(MusicAnalysisTest, SpectrumPeaksAtTheTonesBandAtItsTimes) {
    for (const Burst& burst : kBursts) {
        SCOPED_TRACE(::testing::Message() << burst.hz << " Hz");
        const double half_bin_hz = 0.5 * analysis_->grid().fft_for(burst.hz).bin_hz();
        const double middle = 0.5 * (burst.start + burst.end);
        const MusicSample steady = at(middle);
        const std::size_t peak = peak_band(steady);
        const double tolerance = std::max(1.0, band_of(burst.hz + half_bin_hz) - band_of(burst.hz));
        EXPECT_NEAR(static_cast<double>(peak), band_of(burst.hz), tolerance);
        // The level of a sine of amplitude A is about 20 log10(A) dBFS in its band (the
        // Hann window's scalloping costs at most 1.5 dB between bins).
        EXPECT_NEAR(db_from_level(steady.level[peak]), 20.0 * std::log10(burst.amplitude), 1.6);

        const float half_amplitude = steady.level[peak] - 6.0f / 60.0f;
        const double step = hop_seconds() / 8.0;
        double rise = -1.0;
        for (double t = burst.start - 0.1; t < middle && rise < 0.0; t += step) {
            if (at(t).level[peak] >= half_amplitude) rise = t;
        }
        double fall = -1.0;
        for (double t = burst.end + 0.1; t > middle && fall < 0.0; t -= step) {
            if (at(t).level[peak] >= half_amplitude) fall = t;
        }
        EXPECT_NEAR(rise, burst.start, hop_seconds());
        EXPECT_NEAR(fall, burst.end, hop_seconds());
    }
    // Nothing of the 9 kHz tone folds back into the low bands.
    EXPECT_LT(at(0.5).level[static_cast<std::size_t>(std::lround(band_of(11025.0 - 9000.0)))], 0.1f);
}

TEST_F(MusicAnalysisTest, LoudnessOfAFullScaleSineIsMinus3Dbfs) {
    EXPECT_NEAR(db_from_level(at(2.0).loudness), -3.01, 0.05);
    EXPECT_EQ(at(0.1).loudness, 0.0f);  // silence reads the bottom of the scale
    // Half amplitude: 6 dB lower.
    EXPECT_NEAR(db_from_level(at(3.75).loudness), -9.03, 0.05);
}

// A click reads as an onset within two hops of it; the silence after it and the middle of a
// steady tone read none: at most one quantisation step of the level (4/255), which the faint
// leakage of a steady sine far from its band can move by.
TEST_F(MusicAnalysisTest, OnsetsAtTheClicksAndNoneInsideASteadyTone) {
    const double hop = hop_seconds();
    for (double click : kClicks) {
        SCOPED_TRACE(::testing::Message() << "click at " << click << " s");
        float strongest = 0.0f;
        for (double t = click - 2.0 * hop; t <= click + 2.0 * hop; t += hop / 4.0) {
            strongest = std::max(strongest, largest(at(t).onset));
        }
        EXPECT_GE(strongest, 0.9f);
        for (double t = click + 0.1; t < click + 0.4; t += hop) EXPECT_EQ(largest(at(t).onset), 0.0f) << t;
    }
    for (double t = 1.5; t < 2.5; t += hop / 3.0) EXPECT_LE(largest(at(t).onset), 4.0f / 255.0f) << t;
    // The tone's own start is an onset in its band.
    EXPECT_GE(at(1.0).onset[static_cast<std::size_t>(std::lround(band_of(440.0)))], 0.5f);
}

// The smoothed level follows a rise at once and falls back with a 150 ms release.
TEST_F(MusicAnalysisTest, SmoothedLevelHoldsPeaksAndReleasesIn150Ms) {
    const auto band = static_cast<std::size_t>(std::lround(band_of(3000.0)));
    const MusicSample during = at(3.75);
    EXPECT_EQ(during.smoothed[band], during.level[band]);
    // 150 ms after the last frame whose window the tone fills, the smoothed level is down to
    // about 1/e of it while the level itself is at the floor; after 0.9 s, to nearly nothing.
    const FftShape fft = analysis_->grid().fft_for(3000.0);
    const double last_full = 4.0 - 0.5 * static_cast<double>(fft.size) / fft.rate;
    const MusicSample after = at(last_full + 0.150);
    EXPECT_EQ(after.level[band], 0.0f);
    EXPECT_NEAR(after.smoothed[band], during.level[band] / std::numbers::e_v<float>, 0.05f);
    EXPECT_LT(at(last_full + 0.9).smoothed[band], 0.01f);
}

TEST_F(MusicAnalysisTest, TimesOutsideTheTrackReadItsEnds) {
    const MusicSample first = at(0.0);
    const MusicSample before = at(-3.0);
    EXPECT_EQ(before.level, first.level);
    const double end = analysis_->grid().frame_seconds(analysis_->grid().frames - 1);
    EXPECT_EQ(at(end + 10.0).level, at(end).level);
    EXPECT_EQ(at(std::numeric_limits<double>::quiet_NaN()).level, first.level);
}

// Started elsewhere, retargeted mid-way, read while it works (and, where the work runs on the
// reader's thread, worked ahead a few chunks between reads, as the page does between frames):
// the same values at the same times.
TEST_F(MusicAnalysisTest, ValuesDoNotDependOnWhereTheWorkerStarted) {
    struct Case {
        double start;
        double retarget;
        std::size_t ahead;  // chunks worked ahead between reads
    };
    for (const Case& c : {Case{6.5, 2.0, 0}, Case{6.5, 2.0, 2}, Case{3.9, 7.9, 1}}) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << ", ahead " << c.ahead);
        MusicAnalysis::Started other = MusicAnalysis::start(synthetic_track(), c.start);
        ASSERT_NE(other.analysis, nullptr);
        other.analysis->wait_around(c.start);
        other.analysis->retarget(c.retarget);
        for (double t : {6.6, 2.05, 0.3, 1.0, 3.77, 7.52}) {
            SCOPED_TRACE(t);
            other.analysis->analyse_ahead(c.ahead);
            expect_reference_at(*other.analysis, t);
        }
        other.analysis->wait_complete();
        EXPECT_TRUE(other.analysis->complete());
    }
}

// Worked ahead one chunk at a time from the middle (each step a frame of the page), with no read
// asking: it goes to the end, then round from the beginning, and finishes with the reference's
// values everywhere. Where the work runs on the reader's thread the steps alone finish it.
TEST_F(MusicAnalysisTest, StepsAheadCoverTheWholeTrack) {
    MusicAnalysis::Started other = MusicAnalysis::start(synthetic_track(), 4.0);
    ASSERT_NE(other.analysis, nullptr);
    for (std::size_t step = 0; step < other.analysis->grid().frames; ++step) other.analysis->analyse_ahead(1);
#ifdef __EMSCRIPTEN__
    EXPECT_TRUE(other.analysis->complete());
#endif
    other.analysis->wait_complete();
    EXPECT_TRUE(other.analysis->complete());
    for (double t : {0.0, 0.5, 2.99, 4.0, 4.3, 7.0, 7.99}) {
        SCOPED_TRACE(t);
        expect_reference_at(*other.analysis, t);
    }
}

// Two full-scale tones a half-octave apart, one after the other, at the bottom of the range and on
// both sides of where the bass bands end: each peaks in its own band, within a sixth of an octave
// of it, with the other tone's band at least 0.2 (12 dB) lower.
TEST(MusicAnalysisBass, TonesAHalfOctaveApartPeakInTheirOwnBands) {
    const std::array<double, 6> lows{40.0, 45.0, 64.0, 100.0, 140.0, 300.0};
    constexpr double kBurst = 0.6;
    constexpr double kGap = 0.2;
    constexpr double kSlot = kBurst + kGap;
    // Slot 2 p: the low tone; 2 p + 1: the high one.
    const std::size_t slots = 2 * lows.size();
    std::vector<float> mono(static_cast<std::size_t>(static_cast<double>(slots) * kSlot * kRate), 0.0f);
    const auto tone = [&](std::size_t slot, double hz) {
        const auto first = static_cast<std::size_t>(static_cast<double>(slot) * kSlot * kRate);
        for (std::size_t i = first; i < first + static_cast<std::size_t>(kBurst * kRate); ++i) {
            mono[i] += static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
        }
    };
    for (std::size_t p = 0; p < lows.size(); ++p) {
        const double high = lows[p] * std::sqrt(2.0);
        tone(2 * p, lows[p]);
        tone(2 * p + 1, high);
    }
    MusicAnalysis::Started started =
        MusicAnalysis::start(std::make_unique<BufferedSound>(AudioFormat{kRate, 1}, std::move(mono)), 0.0);
    ASSERT_NE(started.analysis, nullptr) << started.error;
    const auto middle_of = [&](std::size_t slot) {
        MusicSample music;
        started.analysis->sample((static_cast<double>(slot) + 0.5 * kBurst / kSlot) * kSlot, music);
        return music;
    };
    const double sixth_octave_bands = 512.0 / std::log2(1000.0) / 6.0;
    for (std::size_t p = 0; p < lows.size(); ++p) {
        const std::array<double, 2> hz{lows[p], lows[p] * std::sqrt(2.0)};
        const std::array<std::size_t, 2> band{static_cast<std::size_t>(std::lround(band_of(hz[0]))),
                                              static_cast<std::size_t>(std::lround(band_of(hz[1])))};
        for (std::size_t which = 0; which < 2; ++which) {
            SCOPED_TRACE(::testing::Message() << hz[which] << " Hz alone, " << hz[1 - which] << " Hz the other");
            const MusicSample alone = middle_of(2 * p + which);
            EXPECT_NEAR(static_cast<double>(peak_band(alone)), band_of(hz[which]), sixth_octave_bands);
            EXPECT_LE(alone.level[band[1 - which]], alone.level[band[which]] - 0.2f);
        }
    }
}

// Dropped while its threads work (a scene reloaded without `music`), it stops without waiting for
// the rest of the track.
TEST(MusicAnalysisLifetime, DroppedMidWayStops) {
    for (double start : {0.0, 4.0}) {
        MusicAnalysis::Started started = MusicAnalysis::start(synthetic_track(), start);
        ASSERT_NE(started.analysis, nullptr);
        started.analysis.reset();
    }
}

TEST(BeatPhase, ZeroOnEachBeatAndBarFromTheTempoAlone) {
    struct Case {
        const char* what;
        Tempo tempo;
        double seconds;
        BeatPhase expected;
    };
    constexpr Tempo at_5{120.0f, 5.0f};
    const Case cases[] = {
        {"beat 0", at_5, 5.0, {0.0f, 0.0f}},
        {"beat 1", at_5, 5.5, {0.0f, 0.25f}},
        {"beat 3", at_5, 6.5, {0.0f, 0.75f}},
        {"beat 4, a new bar", at_5, 7.0, {0.0f, 0.0f}},
        {"half a beat in", at_5, 5.25, {0.5f, 0.125f}},
        {"before beat 0: beat -1", at_5, 4.5, {0.0f, 0.75f}},
        {"before beat 0: beat -10", at_5, 0.0, {0.0f, 0.5f}},
        {"just below the next beat stays below 1", at_5, 5.4999999999, {0.99951171875f, 0.24999999f}},
        {"no tempo", Tempo{0.0f, 0.0f}, 12.3, {0.0f, 0.0f}},
        {"negative tempo", Tempo{-120.0f, 0.0f}, 12.3, {0.0f, 0.0f}},
        {"tempo not a number", Tempo{std::numeric_limits<float>::quiet_NaN(), 0.0f}, 1.3, {0.0f, 0.0f}},
        {"infinite tempo", Tempo{std::numeric_limits<float>::infinity(), 0.0f}, 1.3, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BeatPhase got = beat_phase(c.tempo, c.seconds);
        EXPECT_FLOAT_EQ(got.beat, c.expected.beat);
        EXPECT_FLOAT_EQ(got.bar, c.expected.bar);
    }
}

TEST_F(MusicAnalysisTest, TexelsCarryTheSampleInTheirDocumentedPlaces) {
    std::array<std::uint16_t, kMusicTexelHalves> texels;
    texels.fill(0xFFFF);
    fill_music_texels(*analysis_, kTempo, 5.25, texels);  // beat -1.5: phase 0.5; bar phase 0.625
    const MusicSample music = at(5.25);
    for (std::size_t x = 0; x < kMusicBands; ++x) {
        SCOPED_TRACE(x);
        ASSERT_EQ(texels[4 * x + 0], float_to_half(music.level[x]));
        ASSERT_EQ(texels[4 * x + 1], float_to_half(music.smoothed[x]));
        ASSERT_EQ(texels[4 * x + 2], float_to_half(music.onset[x]));
        ASSERT_EQ(texels[4 * x + 3], 0x3C00);
    }
    const std::size_t row1 = 4 * kMusicTextureWidth;
    EXPECT_EQ(texels[row1 + 0], float_to_half(music.loudness));
    EXPECT_EQ(texels[row1 + 1], 0x3800);  // beat phase 0.5
    EXPECT_EQ(texels[row1 + 2], 0x3900);  // bar phase 0.625
    EXPECT_EQ(texels[row1 + 3], 0x3C00);
    EXPECT_TRUE(std::all_of(texels.begin() + static_cast<std::ptrdiff_t>(row1 + 4), texels.end(),
                            [](std::uint16_t h) { return h == 0; }));
}

// The shipped fixture through the decoder path: an MP3 tone at 440 Hz.
TEST(MusicAnalysisFile, Mp3ToneFromItsBytes) {
    const auto bytes = read_file_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / "tests/data/music/tone_440hz.mp3");
    ASSERT_TRUE(bytes.has_value());
    MusicAnalysis::Started started = MusicAnalysis::start(*bytes, 0.5);
    ASSERT_NE(started.analysis, nullptr) << started.error;
    MusicSample music;
    started.analysis->sample(0.25, music);
    const double half_bin_bands = band_of(440.0 + 0.5 * started.analysis->grid().fft_for(440.0).bin_hz()) - band_of(440.0);
    EXPECT_NEAR(static_cast<double>(peak_band(music)), band_of(440.0), std::max(1.0, half_bin_bands));

    EXPECT_NE(MusicAnalysis::start(std::vector<std::uint8_t>{'n', 'o', 't'}, 0.0).error, "");
}

TEST(HalfFloat, RoundsToNearestEvenAndOverflowsToInfinity) {
    struct Case {
        float value;
        std::uint16_t half;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {0.99951171875f, 0x3BFF},          // the largest half below 1
        {1.0f + 0x1p-11f, 0x3C00},         // halfway between 1 and the next half: to even (1)
        {1.0f + 3 * 0x1p-11f, 0x3C02},     // halfway, rounding up to even
        {1.0f + 0x1p-11f + 0x1p-20f, 0x3C01},  // just above halfway
        {2049.0f, 0x6800},                 // 2048: whole numbers above 2048 are no longer exact
        {2051.0f, 0x6802},                 // halfway: to even, 2052
        {65504.0f, 0x7BFF},                // the largest half
        {65519.0f, 0x7BFF},                // below halfway to the next power of two
        {65520.0f, 0x7C00},                // halfway: rounds to even, which overflows
        {1e6f, 0x7C00},
        {-1e6f, 0xFC00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {0x1p-14f, 0x0400},                // the smallest normal half
        {0x1p-24f, 0x0001},                // the smallest subnormal
        {0x1p-25f, 0x0000},                // halfway to it: to even (0)
        {0x1.8p-25f, 0x0001},
        {0x1.8p-24f, 0x0002},              // halfway between 1 and 2 subnormal steps: to even
        {0x1.ffcp-15f, 0x0400},            // halfway: rounds up out of the subnormals
        {1e-30f, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value);
        EXPECT_EQ(float_to_half(c.value), c.half);
    }
    const std::uint16_t nan = float_to_half(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);
}

}  // namespace
