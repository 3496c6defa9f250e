// The soundtrack: the clock's arithmetic, the player and mixer driven directly with synthetic
// sounds, the decoder and converter on tiny real files, and the real SDL output on SDL's dummy
// driver (no sound card needed).
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "main/music/audio_output.h"
#include "main/music/demo_clock.h"
#include "main/music/mixer.h"
#include "main/music/music.h"
#include "main/music/music_player.h"
#include "main/music/playback_position.h"
#include "main/music/smooth_clock.h"
#include "main/music/sound.h"
#include "main/music/sound_converter.h"
#include "main/music/sound_decoder.h"
#include "main/store/asset_store.h"
#include "support/error_of.h"
#include "support/sine_sound.h"
#include "support/test_files.h"

namespace {

const std::filesystem::path kDataDir = std::filesystem::path(LUMOX_SOURCE_DIR) / "tests/data";
constexpr AudioFormat kOutput{48000, 2};
constexpr std::size_t kCallbackFrames = 512;
// 5 ms of audio at 48000 Hz: the longest step the position may take.
constexpr std::size_t kStepFrames = 240;

double seconds(PlaybackPosition p) {
    return static_cast<double>(p.seconds) + static_cast<double>(p.nanoseconds) * 1e-9;
}

// Whole frames at `rate` in a position (the position truncates, so round to undo it).
std::int64_t frames_of(PlaybackPosition p, int rate) {
    return std::llround(seconds(p) * rate);
}

// A constant value for an exact number of frames. Like a decoder, it can be made to notice its
// end only when a read comes back short.
class ConstantSound final : public Sound {
public:
    ConstantSound(AudioFormat format, std::size_t frames, float value, bool knows_end = true)
        : format_(format), left_(frames), value_(value), knows_end_(knows_end) {}
    AudioFormat format() const override { return format_; }
    std::size_t read(float* out, std::size_t frames) override {
        const std::size_t n = std::min(frames, left_);
        std::fill_n(out, format_.samples(n), value_);
        left_ -= n;
        short_read_ = short_read_ || n < frames;
        return n;
    }
    bool finished() const override { return knows_end_ ? left_ == 0 : short_read_; }

private:
    AudioFormat format_;
    std::size_t left_;
    float value_;
    bool knows_end_;
    bool short_read_ = false;
};

// A constant sound that notes the player's position every time the player reads from it.
class ClockSpySound final : public Sound {
public:
    ClockSpySound(AudioFormat format, std::size_t frames, const MusicPlayer& player,
                  std::vector<PlaybackPosition>& seen)
        : inner_(format, frames, 0.1f), player_(player), seen_(seen) {}
    AudioFormat format() const override { return inner_.format(); }
    std::size_t read(float* out, std::size_t frames) override {
        seen_.push_back(player_.position());
        return inner_.read(out, frames);
    }
    bool finished() const override { return inner_.finished(); }

private:
    ConstantSound inner_;
    const MusicPlayer& player_;
    std::vector<PlaybackPosition>& seen_;
};

std::vector<float> render(Mixer& mixer, std::size_t frames) {
    std::vector<float> out(mixer.format().samples(frames), -9.0f);
    mixer.render(out.data(), frames);
    return out;
}

std::unique_ptr<Sound> converted(std::unique_ptr<Sound> sound, AudioFormat to) {
    ConvertedSound::Made made = ConvertedSound::create(std::move(sound), to);
    EXPECT_TRUE(made.sound) << made.error;
    return std::move(made.sound);
}

std::unique_ptr<Sound> decoded(const std::string& file) {
    SoundDecoder::Opened opened = SoundDecoder::open(fixture_bytes(kDataDir / "music" / file));
    EXPECT_TRUE(opened.decoder) << file << ": " << opened.error;
    return std::move(opened.decoder);
}

std::vector<float> read_all(Sound& sound) {
    std::vector<float> all;
    std::vector<float> block(sound.format().samples(1000));
    for (;;) {
        const std::size_t n = sound.read(block.data(), 1000);
        all.insert(all.end(), block.begin(), block.begin() + static_cast<long>(sound.format().samples(n)));
        if (n < 1000) return all;
    }
}

// One channel of interleaved samples.
std::vector<float> channel(const std::vector<float>& samples, int channels, int which) {
    std::vector<float> out;
    for (std::size_t i = static_cast<std::size_t>(which); i < samples.size();
         i += static_cast<std::size_t>(channels)) {
        out.push_back(samples[i]);
    }
    return out;
}

// The frequency of a pure tone from its upward zero crossings (placed between samples by linear
// interpolation), over whole periods. The first and last 5 % are left out: a resampler's filter
// needs a few samples to settle at either end.
double tone_frequency(const std::vector<float>& mono, int rate) {
    const std::size_t margin = mono.size() / 20;
    std::vector<double> crossings;
    for (std::size_t i = margin + 1; i + margin < mono.size(); ++i) {
        const float a = mono[i - 1];
        const float b = mono[i];
        if (a < 0.0f && b >= 0.0f) {
            crossings.push_back(static_cast<double>(i - 1) + static_cast<double>(a / (a - b)));
        }
    }
    if (crossings.size() < 2) return 0.0;
    const double periods = static_cast<double>(crossings.size() - 1);
    return periods * rate / (crossings.back() - crossings.front());
}

// Frames a conversion from `from` to `to` Hz must yield: the source's duration, to the frame.
std::int64_t exact_frames(std::int64_t frames, int from, int to) {
    return (frames * to * 2 + from) / (2 * from);
}

double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

float largest_jump(const std::vector<float>& mono) {
    float jump = 0.0f;
    for (std::size_t i = 1; i < mono.size(); ++i) jump = std::max(jump, std::abs(mono[i] - mono[i - 1]));
    return jump;
}

bool all_zero(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

// --- The clock's value ----------------------------------------------------------------------

TEST(PlaybackPosition, FramesBecomeExactSecondsAndNanoseconds) {
    struct Case {
        std::uint64_t frames;
        std::uint32_t rate;
        PlaybackPosition expected;
    };
    const Case cases[] = {
        {0, 48000, {0, 0}},
        {4410, 44100, {0, 100000000}},        // the lead-in, exactly 0.1 s
        {48001, 48000, {1, 20833}},           // truncated, never rounded up past the sample
        {3, 44100, {0, 68027}},
        {1099511627776, 48000, {22906492, 245333333}},  // 2^40 frames: no overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate);
        EXPECT_EQ(position_after_frames(c.frames, c.rate), c.expected);
    }
}

TEST(PlaybackPosition, DemoTimeIsSinglePrecisionSum) {
    EXPECT_EQ(demo_time_seconds({0, 0}), 0.0f);
    EXPECT_EQ(demo_time_seconds({2, 250000000}), 2.25f);
}

// --- The smooth clock -------------------------------------------------------------------------

constexpr std::uint64_t kMs = 1000000;  // in nanoseconds

TEST(SmoothClock, AddsTheWallTimeSinceTheBurstWithinItsRules) {
    const SteadyTime t0 = SteadyTime{} + std::chrono::seconds(100);
    const auto at = [&](double ms) {
        return t0 + std::chrono::nanoseconds(std::llround(ms * 1e6));
    };
    const auto stamp = [&](std::uint64_t sound, std::uint64_t end_ns, std::uint64_t advance_ns,
                           double handed_over_ms, std::uint64_t delay_ns = 0) {
        return BurstStamp{sound, end_ns, advance_ns, delay_ns, at(handed_over_ms)};
    };
    struct Read {
        BurstStamp stamp;
        double at_ms;
        std::uint64_t expected_ns;
    };
    struct Case {
        const char* what;
        std::vector<Read> reads;  // in order, by one reader
    };
    const BurstStamp playing = stamp(1, 110 * kMs, 10 * kMs, 0);
    const Case cases[] = {
        {"before any burst", {{BurstStamp{}, 5, 0}}},
        {"between bursts: the burst's start plus the wall time since",
         {{playing, 0, 100 * kMs}, {playing, 2.5, 102500000}, {playing, 9.999, 109999000}}},
        {"capped at what the burst played", {{playing, 10, 110 * kMs}, {playing, 500, 110 * kMs}}},
        {"the next burst continues where the last one ended",
         {{playing, 10.7, 110 * kMs},
          {stamp(1, 120 * kMs, 10 * kMs, 10.7), 10.7, 110 * kMs},
          {stamp(1, 120 * kMs, 10 * kMs, 10.7), 15.7, 115 * kMs}}},
        {"paused: a burst that does not move stays put",
         {{stamp(1, 110 * kMs, 0, 0), 0, 110 * kMs}, {stamp(1, 110 * kMs, 0, 0), 50, 110 * kMs}}},
        {"paused within a burst: moves only as far as it played",
         {{stamp(1, 103 * kMs, 3 * kMs, 0), 2, 102 * kMs},
          {stamp(1, 103 * kMs, 3 * kMs, 0), 9, 103 * kMs}}},
        {"the end of the music: frozen at the last position",
         {{stamp(1, 228000 * kMs, 2 * kMs, 0), 5, 228000 * kMs},
          {stamp(1, 228000 * kMs, 0, 10.7), 10.7, 228000 * kMs},
          {stamp(1, 228000 * kMs, 0, 10.7), 900, 228000 * kMs}}},
        {"the music's start: back to zero after the lead-in, moving once the music plays",
         {{stamp(0, 100 * kMs, 10 * kMs, 0), 10, 100 * kMs},
          {stamp(1, 6700000, 6700000, 10.7, 4 * kMs), 10.7, 0},
          {stamp(1, 6700000, 6700000, 10.7, 4 * kMs), 12.7, 0},
          {stamp(1, 6700000, 6700000, 10.7, 4 * kMs), 16.7, 2 * kMs},
          {stamp(1, 6700000, 6700000, 10.7, 4 * kMs), 40, 6700000}}},
        {"never backwards for one reader, even when a burst comes early",
         {{playing, 10, 110 * kMs},
          {stamp(1, 118 * kMs, 10 * kMs, 9), 9.5, 110 * kMs},
          {stamp(1, 118 * kMs, 10 * kMs, 9), 12, 111 * kMs}}},
        {"a reader a hair behind the audio thread sees the burst's start",
         {{playing, -1, 100 * kMs}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmoothClock clock;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "read " << i);
            EXPECT_EQ(to_nanoseconds(clock.read(c.reads[i].stamp, at(c.reads[i].at_ms))),
                      c.reads[i].expected_ns);
        }
    }
}

// The player's stamps, with the device taking each burst on time: reads at a steady 60 Hz see the
// music's time to the microsecond, through the lead-in, the music's start and its end.
TEST(MusicPlayer, SmoothPositionFollowsTheMusicBetweenBursts) {
    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    player.append(converted(make_lead_in_silence(), kOutput));
    player.append(std::make_unique<ConstantSound>(kOutput, 48000, 0.25f));  // 1 s of music
    const SteadyTime t0 = SteadyTime{} + std::chrono::seconds(1000);
    // Burst k sounds from frame 512 k on; the music from frame 4800 (0.1 s) to 52800 (1.1 s).
    const auto burst_time = [&](std::uint64_t k) {
        return t0 + std::chrono::nanoseconds(k * kCallbackFrames * 1000000000ULL / 48000);
    };
    std::vector<float> buffer(kOutput.samples(kCallbackFrames));
    std::uint64_t next_burst = 0;
    for (std::uint64_t j = 0; j <= 90; ++j) {
        const SteadyTime now = t0 + std::chrono::nanoseconds(j * 1000000000ULL / 60);
        while (burst_time(next_burst) <= now) {
            mixer.render(buffer.data(), kCallbackFrames, burst_time(next_burst++));
        }
        const double since = std::chrono::duration<double>(now - t0).count();
        SCOPED_TRACE(testing::Message() << "read at " << since << " s");
        const double smooth = seconds(player.smooth_position(now));
        if (since < 0.096) {
            EXPECT_NEAR(smooth, since, 1e-6) << "the lead-in";
        } else if (since < 1.094) {
            // From the burst in which the music starts, its clock: zero until its first frame.
            EXPECT_NEAR(smooth, std::max(0.0, since - 0.1), 1e-6) << "the music";
        } else {
            EXPECT_EQ(smooth, seconds(player.position())) << "frozen at the end";
        }
    }
}

// --- Player and mixer, without SDL ------------------------------------------------------------

TEST(MusicPlayer, PlaysTheQueueInOrderThenSilence) {
    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    EXPECT_FALSE(player.is_paused());
    EXPECT_TRUE(all_zero(render(mixer, kCallbackFrames))) << "an empty player is silent";

    player.append(std::make_unique<ConstantSound>(kOutput, 300, 0.25f));
    player.append(std::make_unique<ConstantSound>(kOutput, 500, -0.5f));
    // Two callbacks of different sizes, the second sound crossing the boundary between them.
    std::vector<float> out = render(mixer, 512);
    const std::vector<float> rest = render(mixer, 488);
    out.insert(out.end(), rest.begin(), rest.end());

    for (std::size_t frame = 0; frame < 1000; ++frame) {
        const float expected = frame < 300 ? 0.25f : frame < 800 ? -0.5f : 0.0f;
        ASSERT_EQ(out[frame * 2], expected) << "frame " << frame;
        ASSERT_EQ(out[frame * 2 + 1], expected) << "frame " << frame;
    }
}

// The real queue of the demo: the lead-in silence, then a real MP3, both converted.
TEST(MusicPlayer, PositionCountsTheLeadInThenRestartsWithTheMusicAndFreezesAtItsEnd) {
    const std::int64_t music_frames = static_cast<std::int64_t>(
        read_all(*converted(decoded("tone_440hz.mp3"), kOutput)).size() / 2);
    ASSERT_NEAR(static_cast<double>(music_frames), 24000.0, 480.0);

    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    player.append(converted(make_lead_in_silence(), kOutput));
    player.append(converted(decoded("tone_440hz.mp3"), kOutput));

    std::vector<PlaybackPosition> positions;
    std::vector<float> last_output;
    for (int i = 0; i < 80; ++i) {  // 0.85 s of output: lead-in, music, then silence
        last_output = render(mixer, kCallbackFrames);
        positions.push_back(player.position());
    }

    EXPECT_LE(seconds(positions.front()), 0.1);
    std::size_t restarts = 0;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "callback " << i);
        if (seconds(positions[i]) < seconds(positions[i - 1])) {
            ++restarts;
            EXPECT_LE(seconds(positions[i - 1]), 0.1) << "the lead-in never passes 0.1 s";
            EXPECT_LE(frames_of(positions[i], 48000), static_cast<std::int64_t>(kCallbackFrames))
                << "the music's clock starts from zero";
        }
    }
    EXPECT_EQ(restarts, 1u);

    const std::int64_t frozen = frames_of(positions.back(), 48000);
    EXPECT_LT(frozen, music_frames) << "never reaches the music's length";
    EXPECT_GE(frozen, music_frames - static_cast<std::int64_t>(kStepFrames));
    EXPECT_EQ(positions[positions.size() - 20], positions.back()) << "frozen once the queue ran out";
    EXPECT_TRUE(all_zero(last_output));
}

// A sound that ends exactly where an update step ends is the case that could publish the
// full length; one frame either side must behave the same.
TEST(MusicPlayer, PositionStopsShortOfTheLengthWhereverTheSoundEnds) {
    for (const std::size_t length : {10 * kStepFrames, 10 * kStepFrames + 1, 10 * kStepFrames - 1}) {
        SCOPED_TRACE(testing::Message() << length << " frames");
        Mixer mixer(kOutput);
        MusicPlayer player(mixer);
        player.append(std::make_unique<ConstantSound>(kOutput, length, 0.5f));
        for (int i = 0; i < 3; ++i) render(mixer, 10 * kStepFrames);
        const std::int64_t frozen = frames_of(player.position(), 48000);
        EXPECT_LT(frozen, static_cast<std::int64_t>(length));
        EXPECT_GE(frozen, static_cast<std::int64_t>(length - kStepFrames));
    }
}

TEST(MusicPlayer, PositionAdvancesInStepsOfAtMostFiveMillisecondsOfAudio) {
    const AudioFormat formats[] = {{48000, 2}, {44100, 2}, {8000, 1}};
    for (const AudioFormat format : formats) {
        SCOPED_TRACE(testing::Message() << format.sample_rate << " Hz, " << format.channels << " ch");
        Mixer mixer(format);
        MusicPlayer player(mixer);
        std::vector<PlaybackPosition> seen;
        // 100 ms of sound inside one large callback: the steps must come from within it.
        const auto frames = static_cast<std::size_t>(format.sample_rate) / 10;
        player.append(std::make_unique<ClockSpySound>(format, frames, player, seen));
        render(mixer, 8192);

        ASSERT_GE(seen.size(), 20u);
        for (std::size_t i = 1; i < seen.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "read " << i);
            const double step = seconds(seen[i]) - seconds(seen[i - 1]);
            EXPECT_GE(step, 0.0);
            EXPECT_LE(step, 0.005 + 1e-9);
        }
    }
}

// After N device callbacks the clock reads exactly the music time they played: the output's
// frames at the output's rate, less the lead-in's 100 ms, whatever the two rates are.
TEST(MusicPlayer, PositionAfterNCallbacksIsTheExactMusicTime) {
    struct Case {
        int output_rate;
        int music_rate;
        std::size_t callback_frames;
        std::uint64_t callbacks;
    };
    const Case cases[] = {
        {48000, 44100, 512, 100},
        {48000, 44100, 512, 1500},  // 16 s
        {44100, 48000, 441, 333},
        {22050, 44100, 1024, 50},
        {48000, 48000, 480, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.music_rate << " Hz music on a " << c.output_rate
                                        << " Hz output, " << c.callbacks << " callbacks");
        const AudioFormat output{c.output_rate, 2};
        Mixer mixer(output);
        MusicPlayer player(mixer);
        player.append(converted(make_lead_in_silence(), output));
        player.append(converted(std::make_unique<SineSound>(AudioFormat{c.music_rate, 2},
                                                            20 * c.music_rate, 440.0),
                                output));
        for (std::uint64_t i = 0; i < c.callbacks; ++i) render(mixer, c.callback_frames);

        const std::uint64_t played_ns = c.callbacks * c.callback_frames * 1000000000 /
                                        static_cast<std::uint64_t>(c.output_rate);
        EXPECT_EQ(player.position(), from_nanoseconds(played_ns - 100000000));
    }
}

// At the end of the music the clock stands within one update step of the music's true length,
// its sample count at its own rate: a conversion that ran fast would end it early (by 6 ms here
// at SDL2's 0.05 %).
TEST(MusicPlayer, ClockEndsAtTheMusicsTrueLength) {
    struct Case {
        int output_rate;
        int music_rate;
    };
    const Case cases[] = {{48000, 44100}, {44100, 48000}, {48000, 24000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.music_rate << " Hz music on a " << c.output_rate
                                        << " Hz output");
        const AudioFormat output{c.output_rate, 2};
        const std::size_t music_frames = 12 * static_cast<std::size_t>(c.music_rate) + 17;
        Mixer mixer(output);
        MusicPlayer player(mixer);
        player.append(converted(
            std::make_unique<SineSound>(AudioFormat{c.music_rate, 2}, music_frames, 440.0), output));
        const auto callbacks = 13 * static_cast<std::size_t>(c.output_rate) / kCallbackFrames;
        for (std::size_t i = 0; i < callbacks; ++i) render(mixer, kCallbackFrames);

        const double length = static_cast<double>(music_frames) / c.music_rate;
        EXPECT_LT(seconds(player.position()), length);
        EXPECT_GE(seconds(player.position()), length - 0.005 - 1.0 / c.output_rate);
    }
}

// Pausing, releasing the player and closing the output all ramp the sound down within one
// short stretch instead of cutting it (a click), and are silent afterwards.
TEST(MusicPlayer, StoppingFadesOutThenStaysSilent) {
    struct Case {
        const char* what;
        std::function<void(std::optional<MusicPlayer>&, Mixer&)> stop;
        bool closes_output;
    };
    const Case cases[] = {
        {"pause", [](std::optional<MusicPlayer>& p, Mixer&) { p->pause(); }, false},
        {"release the player", [](std::optional<MusicPlayer>& p, Mixer&) { p.reset(); }, false},
        {"close the output", [](std::optional<MusicPlayer>&, Mixer& m) { m.fade_out(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer mixer(kOutput);
        std::optional<MusicPlayer> player(std::in_place, mixer);
        player->append(std::make_unique<ConstantSound>(kOutput, 48000, 0.5f));
        render(mixer, kCallbackFrames);

        c.stop(player, mixer);
        const std::vector<float> fading = channel(render(mixer, kCallbackFrames), 2, 0);
        EXPECT_LE(largest_jump(fading), 0.5f / kStepFrames * 1.01f);
        EXPECT_EQ(fading.back(), 0.0f);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(all_zero(render(mixer, kCallbackFrames)));
        EXPECT_EQ(mixer.faded_out(), c.closes_output);
    }
}

TEST(MusicPlayer, PauseFreezesThePositionAndPlayResumesWhereItStopped) {
    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    player.append(std::make_unique<ConstantSound>(kOutput, 48000, 0.5f));
    render(mixer, 4 * kCallbackFrames);
    const PlaybackPosition before = player.position();

    player.pause();
    EXPECT_TRUE(player.is_paused());
    render(mixer, kCallbackFrames);
    const PlaybackPosition paused = player.position();
    EXPECT_LE(frames_of(paused, 48000) - frames_of(before, 48000),
              static_cast<std::int64_t>(kStepFrames))
        << "stops within one step";
    for (int i = 0; i < 10; ++i) render(mixer, kCallbackFrames);
    EXPECT_EQ(player.position(), paused);

    player.play();
    const std::vector<float> resumed = channel(render(mixer, kCallbackFrames), 2, 0);
    EXPECT_EQ(frames_of(player.position(), 48000) - frames_of(paused, 48000),
              static_cast<std::int64_t>(kCallbackFrames));
    EXPECT_LE(largest_jump(resumed), 0.5f / kStepFrames * 1.01f) << "fades back in";
    EXPECT_EQ(resumed.back(), 0.5f);
}

// The audio thread renders while the main thread queues, pauses, plays, reads the clock and
// finally drops the player: nothing may race (run under the sanitizers) and the clock read
// from the main thread never runs backwards within the one sound.
TEST(MusicPlayer, MainThreadAndAudioThreadShareThePlayerSafely) {
    Mixer mixer(kOutput);
    std::optional<MusicPlayer> player(std::in_place, mixer);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> buffer(kOutput.samples(kCallbackFrames));
        while (!stop.load()) mixer.render(buffer.data(), kCallbackFrames);
    });

    player->append(std::make_unique<ConstantSound>(kOutput, 48000 * 600, 0.25f));
    // Runs until the audio thread has played a good stretch (it may start late on a busy
    // machine), toggling pause on the way.
    double last = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; last < 2.0 && std::chrono::steady_clock::now() < deadline; ++i) {
        if (i % 5000 == 1000) player->pause();
        if (i % 5000 == 2000) player->play();
        const double now = seconds(player->position());
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GE(last, 2.0);
    player.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.store(true);
    audio.join();
}

// --- Seeking -------------------------------------------------------------------------------

// A ramp whose every sample names its frame, so the output shows exactly where the sound plays.
constexpr float kRampUnit = 1.0f / (1 << 20);
std::unique_ptr<BufferedSound> ramp_sound(std::size_t frames) {
    std::vector<float> samples(kOutput.samples(frames));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(i / 2) * kRampUnit;
    }
    return std::make_unique<BufferedSound>(kOutput, std::move(samples));
}
std::int64_t ramp_frame(float sample) { return std::llround(sample / kRampUnit); }

PlaybackPosition at_frame(std::uint64_t frame) { return position_after_frames(frame, 48000); }

TEST(MusicPlayer, SeekMovesTheSoundAndTheClockToTheTargetFrame) {
    constexpr std::size_t kLength = 48000;  // 1 s
    struct SeekCase {
        const char* what;
        std::size_t played_first;  // callbacks before the seek
        bool paused;
        std::uint64_t target;      // frames
        std::uint64_t expected;    // the position once the next callback has applied it
    };
    const SeekCase table[] = {
        {"forward while playing", 4, false, 30000, 30000},
        {"backward while playing", 40, false, 1000, 1000},
        {"to the start", 10, false, 0, 0},
        {"while paused", 4, true, 24000, 24000},
        {"across the end", 4, false, 96000, kLength},
        {"across the end while paused", 4, true, 96000, kLength},
        {"back in after the end", 120, false, 12000, 12000},
    };
    for (const SeekCase& c : table) {
        SCOPED_TRACE(c.what);
        Mixer mixer(kOutput);
        MusicPlayer player(mixer);
        player.append(converted(make_lead_in_silence(), kOutput));
        player.append(ramp_sound(kLength));
        for (std::size_t i = 0; i < c.played_first; ++i) render(mixer, kCallbackFrames);
        if (c.paused) {
            player.pause();
            render(mixer, kCallbackFrames);  // the fade out
        }

        player.seek(at_frame(c.target));
        EXPECT_EQ(player.smooth_position(), at_frame(c.target)) << "reported at once";
        const std::vector<float> out = channel(render(mixer, kCallbackFrames), 2, 0);
        EXPECT_EQ(player.is_paused(), c.paused);
        const bool plays = !c.paused && c.expected < kLength;
        if (plays) {
            // The whole burst plays from the target on: the seek never lands mid-burst.
            const std::size_t audible = std::min(kCallbackFrames, kLength - c.expected);
            for (std::size_t f = 0; f < audible; ++f) {
                ASSERT_EQ(ramp_frame(out[f]), static_cast<std::int64_t>(c.expected + f)) << f;
            }
            EXPECT_EQ(frames_of(player.position(), 48000),
                      static_cast<std::int64_t>(c.expected + kCallbackFrames));
        } else {
            EXPECT_TRUE(all_zero(out));
            EXPECT_EQ(player.position(), at_frame(c.expected));
            for (int i = 0; i < 5; ++i) render(mixer, kCallbackFrames);
            EXPECT_EQ(player.position(), at_frame(c.expected)) << "stays";
        }
    }
}

// The position stops short of the music's length, so only this tells a loop reaching the end
// that it must wrap.
TEST(MusicPlayer, PlayedOutOnceTheMusicEndsUntilASeekBringsItBack) {
    constexpr std::size_t kLength = 4800;  // 0.1 s, ten bursts
    struct Case {
        const char* what;
        std::size_t played_first;                // bursts before the check
        std::optional<std::uint64_t> seek_then;  // frames, applied by the next burst
        bool played_out;                         // after the check's burst
    };
    const Case table[] = {
        {"playing", 5, std::nullopt, false},
        {"after the last frame", 12, std::nullopt, true},
        {"a seek back in after the end", 12, 1000, false},
        {"a seek past the end", 2, 9600, true},
        {"a seek to the end's last frame", 2, kLength - 1, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Mixer mixer(kOutput);
        MusicPlayer player(mixer);
        player.append(converted(make_lead_in_silence(), kOutput));
        player.append(ramp_sound(kLength));
        for (std::size_t i = 0; i < c.played_first + 9; ++i) render(mixer, kCallbackFrames);
        if (c.seek_then) {
            player.seek(at_frame(*c.seek_then));
            EXPECT_FALSE(player.played_out()) << "not while the seek is on its way";
            render(mixer, 0);
        }
        EXPECT_EQ(player.played_out(), c.played_out);
    }
}

TEST(MusicPlayer, ResumingAfterASeekWhilePausedPlaysFromTheTarget) {
    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    player.append(ramp_sound(48000));
    render(mixer, 4 * kCallbackFrames);
    player.pause();
    render(mixer, kCallbackFrames);
    player.seek(at_frame(20000));
    player.seek(at_frame(30000));  // only the latest request counts
    render(mixer, kCallbackFrames);
    player.play();
    const std::vector<float> out = channel(render(mixer, kCallbackFrames), 2, 0);
    EXPECT_EQ(ramp_frame(out.back()), 30000 + static_cast<std::int64_t>(kCallbackFrames) - 1);
    EXPECT_EQ(frames_of(player.position(), 48000), 30000 + static_cast<std::int64_t>(kCallbackFrames));
}

TEST(MusicPlayer, SmoothClockRestartsFromTheSeekTarget) {
    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    player.append(ramp_sound(48000 * 3));
    const SteadyTime t0 = SteadyTime{} + std::chrono::seconds(1000);
    const auto burst_ns = std::chrono::nanoseconds(kCallbackFrames * 1000000000ULL / 48000);
    std::vector<float> buffer(kOutput.samples(kCallbackFrames));
    SteadyTime now = t0;
    for (int i = 0; i < 100; ++i, now += burst_ns) mixer.render(buffer.data(), kCallbackFrames, now);
    ASSERT_GT(seconds(player.smooth_position(now)), 1.0);

    player.seek(at_frame(4800));  // back to 0.1 s
    EXPECT_NEAR(seconds(player.smooth_position(now)), 0.1, 1e-9);
    mixer.render(buffer.data(), kCallbackFrames, now);
    // Half a burst later the clock has moved half a burst on from the target, not from before.
    EXPECT_NEAR(seconds(player.smooth_position(now + burst_ns / 2)),
                0.1 + kCallbackFrames / 2 / 48000.0, 1e-6);
}

TEST(MusicPlayer, SeekOnASoundThatCannotSeekChangesNothing) {
    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    player.append(std::make_unique<ConstantSound>(kOutput, 48000, 0.25f));
    render(mixer, 4 * kCallbackFrames);
    player.seek(at_frame(30000));
    render(mixer, kCallbackFrames);
    EXPECT_EQ(frames_of(player.position(), 48000), 5 * static_cast<std::int64_t>(kCallbackFrames));
}

// The audio thread renders while the main thread seeks at random: every burst
// plays one unbroken stretch of the ramp (a seek lands between bursts, never inside one) and
// the position never leaves the sound.
TEST(MusicPlayer, SeeksFromTheMainThreadReachTheAudioThreadWhole) {
    constexpr std::size_t kLength = 48000 * 4;
    Mixer mixer(kOutput);
    MusicPlayer player(mixer);
    player.append(ramp_sound(kLength));
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::atomic<int> bursts{0};
    std::thread audio([&] {
        std::vector<float> buffer(kOutput.samples(kCallbackFrames));
        while (!stop.load()) {
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            mixer.render(buffer.data(), kCallbackFrames);
            ++bursts;
            for (std::size_t f = 1; f < kCallbackFrames; ++f) {
                const float a = buffer[2 * (f - 1)];
                const float b = buffer[2 * f];
                // Within a burst: the next frame of the ramp, or silence after the end.
                if (a != 0.0f && b != 0.0f && ramp_frame(b) != ramp_frame(a) + 1) {
                    ++broken;
                }
            }
        }
    });
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint64_t> target(0, kLength + 10000);
    for (int i = 0; i < 400; ++i) {
        player.seek(at_frame(target(random)));
        const PlaybackPosition p = player.position();
        ASSERT_LE(frames_of(p, 48000), static_cast<std::int64_t>(kLength));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(bursts.load(), 0);
    EXPECT_EQ(broken.load(), 0);
}

// --- Decoding and conversion ------------------------------------------------------------------

struct ToneFixture {
    const char* file;
    AudioFormat format;
    double seconds;
    double frequency;
};

// As made by tests/data/music/make_fixtures.sh; both sines at half scale.
const ToneFixture kTones[] = {
    {"tone_440hz.mp3", {24000, 2}, 0.5, 440.0},
    {"tone_1000hz.wav", {8000, 1}, 0.25, 1000.0},
};
const double kHalfScaleSineRms = 0.5 / std::sqrt(2.0);

TEST(SoundDecoder, DecodesRealFilesFoundByContent) {
    for (const ToneFixture& tone : kTones) {
        SCOPED_TRACE(tone.file);
        std::unique_ptr<Sound> sound = decoded(tone.file);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->format(), tone.format);
        const std::vector<float> samples = read_all(*sound);
        EXPECT_TRUE(sound->finished());
        const double length = static_cast<double>(samples.size()) / tone.format.channels /
                              tone.format.sample_rate;
        // MP3 frames are 24 ms here; the encoder's gapless header usually trims to the sample.
        EXPECT_NEAR(length, tone.seconds, 0.03);
        for (int c = 0; c < tone.format.channels; ++c) {
            const std::vector<float> one = channel(samples, tone.format.channels, c);
            EXPECT_NEAR(tone_frequency(one, tone.format.sample_rate), tone.frequency,
                        tone.frequency * 0.01);
            EXPECT_NEAR(rms(one), kHalfScaleSineRms, 0.02);
        }
    }
}

TEST(SoundDecoder, RejectsBytesThatAreNotSoundWithAReason) {
    std::vector<std::uint8_t> noise(4096);
    std::mt19937 random(1);
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(random()); });
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"a JPEG", fixture_bytes(kDataDir / "music/not_audio.jpg")},
        {"random bytes", noise},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundDecoder::Opened opened = SoundDecoder::open(c.bytes);
        EXPECT_FALSE(opened.decoder);
        EXPECT_FALSE(opened.error.empty());
    }
}

// Converting must not change the music's duration or pitch: the clock counts converted frames,
// so a conversion that yields 0.05 % too few frames (as SDL2's stream did, 44.1 to 48 kHz) makes
// the music run fast and the clock fall behind by 114 ms over a 228 s track.
constexpr double kPitchTolerance = 1e-4;  // 0.01 %

TEST(ConvertedSound, ResamplesAndMixesChannelsKeepingPitchLengthAndLevel) {
    const AudioFormat targets[] = {{48000, 2}, {44100, 2}, {22050, 1}};
    for (const ToneFixture& tone : kTones) {
        const auto source_frames = static_cast<std::int64_t>(
            read_all(*decoded(tone.file)).size() / static_cast<std::size_t>(tone.format.channels));
        for (const AudioFormat target : targets) {
            SCOPED_TRACE(testing::Message() << tone.file << " to " << target.sample_rate << " Hz, "
                                            << target.channels << " ch");
            std::unique_ptr<Sound> sound = converted(decoded(tone.file), target);
            ASSERT_TRUE(sound);
            EXPECT_EQ(sound->format(), target);
            const std::vector<float> samples = read_all(*sound);
            const auto frames = static_cast<std::int64_t>(samples.size()) / target.channels;
            EXPECT_LE(std::abs(frames - exact_frames(source_frames, tone.format.sample_rate,
                                                     target.sample_rate)),
                      1);
            for (int c = 0; c < target.channels; ++c) {
                const std::vector<float> one = channel(samples, target.channels, c);
                EXPECT_NEAR(tone_frequency(one, target.sample_rate), tone.frequency,
                            tone.frequency * kPitchTolerance);
                EXPECT_NEAR(rms(one), kHalfScaleSineRms, 0.03);
            }
        }
    }
}

TEST(ConvertedSound, KeepsTheSourceDurationToTheFrameAndThePitchExactly) {
    struct Case {
        AudioFormat from;
        std::size_t frames;
        AudioFormat to;
        double frequency;
    };
    const Case cases[] = {
        {{44100, 2}, 220500, {48000, 2}, 1000.0},  // the soundtrack's conversion, 5 s
        {{44100, 2}, 220501, {48000, 2}, 1000.0},  // a length that does not divide evenly
        {{48000, 2}, 240000, {44100, 2}, 997.0},
        {{44100, 1}, 220500, {48000, 2}, 440.0},
        {{32000, 2}, 96001, {48000, 2}, 1234.5},
        {{44100, 2}, 4410, {48000, 2}, 1000.0},   // as long as the lead-in
        {{44100, 2}, 1, {48000, 2}, 1000.0},
        {{48000, 2}, 240000, {48000, 2}, 1000.0},  // no conversion at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.from.sample_rate
                                        << " Hz to " << c.to.sample_rate << " Hz");
        std::unique_ptr<Sound> sound =
            converted(std::make_unique<SineSound>(c.from, c.frames, c.frequency), c.to);
        const std::vector<float> samples = read_all(*sound);
        const auto frames = static_cast<std::int64_t>(samples.size()) / c.to.channels;
        const std::int64_t expected =
            exact_frames(static_cast<std::int64_t>(c.frames), c.from.sample_rate, c.to.sample_rate);
        EXPECT_LE(std::abs(frames - expected), 1) << frames << " frames, expected " << expected;
        if (c.frames >= 48000) {
            EXPECT_NEAR(tone_frequency(channel(samples, c.to.channels, 0), c.to.sample_rate),
                        c.frequency, c.frequency * kPitchTolerance);
        }
    }
}

// The player counts on this to keep the position short of a sound's length. A source that ends
// on a whole block of its reads, with no short read to give it away, is the hard case.
TEST(ConvertedSound, KnowsItIsFinishedRightAfterItsLastFrame) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Sound>()> source;
    };
    const Case cases[] = {
        {"MP3", [] { return decoded("tone_440hz.mp3"); }},
        {"WAV", [] { return decoded("tone_1000hz.wav"); }},
        {"a source that cannot tell its end, ending on a whole block",
         [] { return std::make_unique<ConstantSound>(kOutput, 4096, 0.5f, false); }},
        {"the lead-in", [] { return make_lead_in_silence(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t total = read_all(*converted(c.source(), kOutput)).size() / 2;
        std::unique_ptr<Sound> sound = converted(c.source(), kOutput);
        std::vector<float> out(kOutput.samples(total));
        ASSERT_EQ(sound->read(out.data(), total), total);
        EXPECT_TRUE(sound->finished());
    }
}

// Seeking a stream restarts its decoder and resampler near the target instead of reading up to
// it: what comes out must be what a straight read gives at that frame, the length must stay
// exact, and the target beyond the end must leave the sound finished there. Samples are compared
// within kSeekTolerance: the resampler's phase, summed over a long straight read, may differ in
// the last bits from the one it restarts with.
constexpr float kSeekTolerance = 1e-5f;

TEST(ConvertedSound, SeekingLandsOnTheFramesAStraightReadGivesThere) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Sound>()> source;
        AudioFormat target;
    };
    const Case cases[] = {
        {"MP3 24000 Hz stereo to 48000 Hz", [] { return decoded("tone_440hz.mp3"); }, kOutput},
        {"MP3 24000 Hz stereo to 44100 Hz", [] { return decoded("tone_440hz.mp3"); },
         {44100, 2}},
        {"WAV 8000 Hz mono to 44100 Hz stereo", [] { return decoded("tone_1000hz.wav"); },
         {44100, 2}},
        {"44100 Hz sine to 48000 Hz", [] {
             return std::make_unique<SineSound>(AudioFormat{44100, 2}, 88200, 1000.0);
         }, kOutput},
        {"48000 Hz sine to 44100 Hz", [] {
             return std::make_unique<SineSound>(AudioFormat{48000, 2}, 96000, 997.0);
         }, {44100, 2}},
        {"no conversion", [] { return std::make_unique<SineSound>(kOutput, 48000, 440.0); },
         kOutput},
    };
    struct Seek {
        std::size_t read_first;  // frames read before the seek
        double at;               // target, as a share of the converted length (>= 1: beyond)
        std::uint64_t plus;      // and so many frames more, off any round figure
    };
    const Seek seeks[] = {
        {0, 0.5, 1}, {0, 0.0, 37}, {5000, 0.2, 7}, {5000, 0.0, 0},
        {0, 0.999, 0}, {0, 1.0, 0}, {700, 3.0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<float> straight = read_all(*converted(c.source(), c.target));
        const std::size_t length = straight.size() / c.target.samples(1);
        for (const Seek& s : seeks) {
            const auto target = s.plus + static_cast<std::uint64_t>(
                                             std::llround(s.at * static_cast<double>(length)));
            SCOPED_TRACE(testing::Message() << c.what << ": to frame " << target << " of "
                                            << length << " after reading " << s.read_first);
            std::unique_ptr<Sound> sound = converted(c.source(), c.target);
            std::vector<float> first(c.target.samples(s.read_first));
            sound->read(first.data(), s.read_first);

            const std::optional<std::uint64_t> reached = sound->seek_to(target);
            ASSERT_TRUE(reached);
            const std::uint64_t expected = std::min<std::uint64_t>(target, length);
            EXPECT_EQ(*reached, expected);
            EXPECT_EQ(sound->finished(), expected == length);
            const std::vector<float> after = read_all(*sound);
            ASSERT_EQ(after.size(), straight.size() - c.target.samples(expected)) << "length";
            const std::size_t from = c.target.samples(expected);
            float worst = 0.0f;
            for (std::size_t i = 0; i < after.size(); ++i) {
                worst = std::max(worst, std::abs(after[i] - straight[from + i]));
            }
            EXPECT_LE(worst, kSeekTolerance);
        }
    }
}

// The decoder's own seek: to the sample (the MP3 at 24000 Hz is the harder case: its frames are
// coded with reference to those before them), in any order, and no further than the end.
TEST(SoundDecoder, SeeksToTheSampleAndBeyondTheEndToTheEnd) {
    const std::vector<float> straight = read_all(*decoded("tone_440hz.mp3"));
    const std::uint64_t length = straight.size() / 2;
    std::unique_ptr<Sound> sound = decoded("tone_440hz.mp3");
    for (const std::uint64_t target : {length + 500, std::uint64_t{7001}, std::uint64_t{0},
                                       length - 3, std::uint64_t{123}}) {
        SCOPED_TRACE(testing::Message() << "frame " << target << " of " << length);
        const std::optional<std::uint64_t> reached = sound->seek_to(target);
        ASSERT_TRUE(reached);
        EXPECT_EQ(*reached, std::min(target, length));
        const std::vector<float> after = read_all(*sound);
        EXPECT_TRUE(sound->finished());
        ASSERT_EQ(after.size(), straight.size() - 2 * *reached);
        float worst = 0.0f;
        for (std::size_t i = 0; i < after.size(); ++i) {
            worst = std::max(worst, std::abs(after[i] - straight[2 * *reached + i]));
        }
        // The synthesis filter restarts a frame or two early, which rounds the last bit or two
        // differently; a sample off would differ by about 0.06 here.
        EXPECT_LE(worst, 1e-6f);
    }
}

// The music as load_music streams it (the MP3 fixture decoded and converted on the audio
// thread), seeked through the player: the burst after a seek plays what a straight read gives
// at the target, the clock is the target to the frame, and the end and pausing behave as with
// a sound held in memory.
TEST(MusicPlayer, SeeksTheStreamedMusicToTheFrame) {
    const auto music = [] { return converted(decoded("tone_440hz.mp3"), kOutput); };
    const std::vector<float> straight = read_all(*music());
    const std::uint64_t length = straight.size() / 2;
    struct SeekCase {
        const char* what;
        std::size_t played_first;  // callbacks before the seek
        bool paused;
        std::uint64_t target;      // frames
    };
    const SeekCase table[] = {
        {"forward while playing", 4, false, 15001},
        {"backward while playing", 40, false, 2000},
        {"while paused", 4, true, 12345},
        {"across the end", 4, false, length + 9000},
        {"across the end while paused", 4, true, length + 9000},
        {"back in after the end", 80, false, 6000},
    };
    for (const SeekCase& c : table) {
        SCOPED_TRACE(c.what);
        Mixer mixer(kOutput);
        MusicPlayer player(mixer);
        player.append(converted(make_lead_in_silence(), kOutput));
        player.append(music());
        for (std::size_t i = 0; i < c.played_first; ++i) render(mixer, kCallbackFrames);
        if (c.paused) {
            player.pause();
            render(mixer, kCallbackFrames);  // the fade out
        }

        player.seek(at_frame(c.target));
        const std::vector<float> out = render(mixer, kCallbackFrames);
        EXPECT_EQ(player.is_paused(), c.paused);
        const std::uint64_t expected = std::min(c.target, length);
        if (!c.paused && expected < length) {
            const std::size_t audible = std::min<std::size_t>(kCallbackFrames, length - expected);
            float worst = 0.0f;
            for (std::size_t i = 0; i < 2 * audible; ++i) {
                worst = std::max(worst, std::abs(out[i] - straight[2 * expected + i]));
            }
            EXPECT_LE(worst, kSeekTolerance);
            EXPECT_EQ(frames_of(player.position(), 48000),
                      static_cast<std::int64_t>(expected + kCallbackFrames));
        } else {
            EXPECT_TRUE(all_zero(out));
            EXPECT_EQ(player.position(), at_frame(expected));
            for (int i = 0; i < 5; ++i) render(mixer, kCallbackFrames);
            EXPECT_EQ(player.position(), at_frame(expected)) << "stays";
        }
    }
}

TEST(LeadInSilence, IsExactly4410FramesOfStereoSilenceAt44100Hz) {
    std::unique_ptr<Sound> silence = make_lead_in_silence();
    EXPECT_EQ(silence->format(), (AudioFormat{44100, 2}));
    std::vector<float> out(2 * 5000, 1.0f);
    EXPECT_EQ(silence->read(out.data(), 5000), 4410u);
    EXPECT_TRUE(silence->finished());
    EXPECT_TRUE(all_zero({out.begin(), out.begin() + 2 * 4410}));
}

// --- The real output, on SDL's dummy driver -----------------------------------------------------

class DummyDriver : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// Polls until `done` or the deadline; returns whether `done` came true.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST_F(DummyDriver, LoadedMusicWaitsPausedThenFollowsTheWallClock) {
    const AssetStore assets = AssetStore::from_directory(kDataDir);
    Soundtrack soundtrack = load_music(assets, "music/tone_440hz.mp3");
    EXPECT_EQ(soundtrack.audio_output.format().channels, 2);
    EXPECT_GT(soundtrack.audio_output.format().sample_rate, 0);
    EXPECT_TRUE(soundtrack.music_player.is_paused());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const PlaybackPosition waiting = soundtrack.music_player.position();
    EXPECT_LE(seconds(waiting), 0.1) << "only the lead-in may have played";

    // Past 0.1 s the position can only be the music's: the lead-in is shorter.
    constexpr double kMusicMark = 0.15;
    const auto started = std::chrono::steady_clock::now();
    soundtrack.music_player.play();
    ASSERT_TRUE(wait_for([&] { return seconds(soundtrack.music_player.position()) > kMusicMark; },
                         std::chrono::seconds(5)));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The rest of the lead-in plus the music up to the mark, in real time: a device buffer or
    // two early at most (SDL may fill ahead), and generously late on a busy machine.
    const double expected = (0.1 - seconds(waiting)) + kMusicMark;
    EXPECT_GT(elapsed, expected - 0.05);
    EXPECT_LT(elapsed, expected + 1.0);
}

// The demo clock is where a frame's time comes from: a seek shows at once, and with a loop a time
// past the region's end is wrapped into it; tick() (a frame) then asks the music back to the
// region's start, now() (a status line) only reads.
TEST_F(DummyDriver, DemoClockSeeksAndKeepsTheTimeInsideALoop) {
    const AssetStore assets = AssetStore::from_directory(kDataDir);
    DemoClock clock =
        DemoClock::open(assets, "music/tone_440hz.mp3", {.start = {}, .seekable = true});
    ASSERT_TRUE(clock.paused());
    clock.seek(DemoTime{0.45});
    EXPECT_NEAR(clock.now().seconds, 0.45, 1e-6);
    EXPECT_FALSE(clock.tick().seek_to);

    clock.set_loop(LoopRegion{0.2, 0.4});
    EXPECT_NEAR(clock.now().seconds, 0.25, 1e-6);
    EXPECT_NEAR(clock.now().seconds, 0.25, 1e-6) << "now() asked for a seek";
    const DemoClock::Reading frame = clock.tick();
    EXPECT_NEAR(frame.shown.seconds, 0.25, 1e-6);
    ASSERT_TRUE(frame.seek_to);
    EXPECT_EQ(*frame.seek_to, DemoTime{0.2});
    EXPECT_NEAR(clock.now().seconds, 0.2, 1e-6);
    EXPECT_FALSE(clock.tick().seek_to) << "the seek back was asked for once";

    clock.set_loop(std::nullopt);
    clock.seek(DemoTime{-3.0});  // never before the music's start
    EXPECT_NEAR(clock.now().seconds, 0.0, 1e-6);
}

// A later start, alone or with seeking, streams the music from the start position: the player
// waits paused there, and with seeking it moves on request while paused and after play.
TEST_F(DummyDriver, LoadedMusicStartsLaterAndSeeksWhileStreaming) {
    const AssetStore assets = AssetStore::from_directory(kDataDir);
    struct Case {
        const char* what;
        MusicOptions options;
        double seek_to;  // seconds, or < 0 for no seek
    };
    const Case cases[] = {
        {"a later start", {.start = {0, 250000000}}, -1.0},
        {"seeking from the start", {.start = {}, .seekable = true}, 0.3},
        {"seeking after a later start", {.start = {0, 250000000}, .seekable = true}, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Soundtrack soundtrack = load_music(assets, "music/tone_440hz.mp3", c.options);
        MusicPlayer& player = soundtrack.music_player;
        const int rate = soundtrack.audio_output.format().sample_rate;
        // Within one step of 5 ms: the fade of a pause that comes with the seek plays one step
        // from the target.
        const auto near = [&](double want) {
            return std::abs(seconds(player.position()) - want) <= 0.005 + 1e-6;
        };
        EXPECT_TRUE(player.is_paused());
        const double start = seconds(c.options.start);
        if (start > 0.0) {
            EXPECT_TRUE(wait_for([&] { return near(start); }, std::chrono::seconds(2)))
                << seconds(player.position()) << " s";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(near(start)) << "paused, it stays";
        }
        if (c.seek_to >= 0.0) {
            player.seek(from_nanoseconds(static_cast<std::uint64_t>(c.seek_to * 1e9)));
            EXPECT_TRUE(wait_for([&] { return near(c.seek_to); }, std::chrono::seconds(2)))
                << seconds(player.position()) << " s";
            EXPECT_TRUE(player.is_paused());
        }
        const double from = seconds(player.position());
        player.play();
        EXPECT_TRUE(wait_for([&] { return seconds(player.position()) > from + 0.05; },
                             std::chrono::seconds(5)))
            << "plays on from " << from << " s at " << rate << " Hz";
    }
}

// Seekable music knows its end from the load: a seek past it asks for the end, so the clock
// never shows a time the music cannot reach, not even before the audio thread takes the seek.
TEST_F(DummyDriver, ASeekPastTheEndOfSeekableMusicGoesToTheEnd) {
    const AssetStore assets = AssetStore::from_directory(kDataDir);
    Soundtrack soundtrack =
        load_music(assets, "music/tone_440hz.mp3", MusicOptions{.start = {}, .seekable = true});
    MusicPlayer& player = soundtrack.music_player;
    player.seek(PlaybackPosition{10, 0});
    const double shown = seconds(player.smooth_position());
    EXPECT_NEAR(shown, 0.5, 0.01) << "the end of half a second of music";
    EXPECT_TRUE(wait_for([&] { return player.played_out(); }, std::chrono::seconds(2)));
    EXPECT_NEAR(seconds(player.position()), shown, 1e-9);
}

TEST_F(DummyDriver, ReleasingWhilePlayingEndsTheAudioThreadInEitherOrder) {
    for (const bool player_first : {true, false}) {
        SCOPED_TRACE(player_first ? "player first" : "output first");
        std::optional<AudioOutput> output(AudioOutput::open_default());
        std::optional<MusicPlayer> player(std::in_place, output->mixer());
        player->append(std::make_unique<ConstantSound>(output->format(), 48000, 0.25f));
        ASSERT_TRUE(wait_for([&] { return seconds(player->position()) > 0.02; },
                             std::chrono::seconds(5)));
        const auto start = std::chrono::steady_clock::now();
        if (player_first) {
            player.reset();
            output.reset();
        } else {
            output.reset();
            EXPECT_GT(seconds(player->position()), 0.02) << "still readable, the output gone";
            player.reset();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

using LoadMusicFailure = DummyDriver;

TEST_F(LoadMusicFailure, ThrowsTheMessageForMissingOrUndecodableMusic) {
    const AssetStore assets = AssetStore::from_directory(kDataDir);
    EXPECT_EQ(error_of([&] { load_music(assets, "music/absent.mp3"); }), "Music file not found");
    EXPECT_THAT(error_of([&] { load_music(assets, "music/not_audio.jpg"); }),
                testing::Optional(testing::MatchesRegex(
                    "Failed to decode music music/not_audio\\.jpg: .+")));
}

// An output that cannot open throws before anything is queued, and what was made on the way
// (SDL's audio subsystem) is released as the error goes up, so a second try starts clean.
TEST_F(LoadMusicFailure, NoAudioDeviceThrowsAndReleasesOnTheWayUp) {
    const AssetStore assets = AssetStore::from_directory(kDataDir);
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no_such_driver", 1), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_THAT(error_of([&] { load_music(assets, "music/absent.mp3"); }),
                    testing::Optional(testing::StartsWith("Failed to open audio output: ")));
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
}

}  // namespace
