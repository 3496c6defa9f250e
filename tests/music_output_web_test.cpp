// The browser's music output against a stand-in for the page's clock (window.lumox.clock): what
// it asks the page to do, and the demo time it reads from the page's output stamps. Runs in wasm
// under Node (the web build's unit tests).
#include <emscripten.h>
#include <gtest/gtest.h>

#include <string>

#include "main/music/music_output.h"
#include "main/store/asset_store.h"
#include "support/error_of.h"

namespace {

// A page clock that logs every call and hands out the stamp the test sets (set_stamp).
// clang-format off
EM_JS(void, install_page_clock, (), {
  globalThis.lumox = {clock: {
    calls: [],
    stampValue: {sound: 1, endSeconds: 0, advanceSeconds: 0, handedOverMs: 0},
    durationSeconds: 228,
    play(seconds) { this.calls.push('play ' + seconds); return Promise.resolve(); },
    stop() { this.calls.push('stop'); },
    seek(seconds) { this.calls.push('seek ' + seconds); },
    stamp() { return this.stampValue; },
  }};
});
EM_JS(void, remove_page_clock, (), { delete globalThis.lumox; });
// How far the picture trails the music (the page's ?offset=).
EM_JS(void, set_offset_ms, (double ms), { lumox.offsetMs = ms; });
// A page still waiting for the soundtrack, which makes its clock from the bytes handed over.
EM_JS(void, install_page_without_clock, (), {
  globalThis.lumox = {soundtrack(bytes) { this.handedOver = bytes.length; }};
});
// Heard `ago_ms` before now, the burst ending at `end` seconds after moving `advance`.
EM_JS(void, set_stamp, (int sound, double end, double advance, double ago_ms), {
  lumox.clock.stampValue = {sound: sound, endSeconds: end, advanceSeconds: advance,
                            handedOverMs: performance.now() - ago_ms};
});
EM_JS(void, take_calls_into, (char* text, int size), {
  stringToUTF8(lumox.clock.calls.join(', '), text, size);
  lumox.clock.calls = [];
});
// clang-format on

std::string take_calls() {
    char text[512] = {};
    take_calls_into(text, sizeof text);
    return text;
}

double seconds_of(PlaybackPosition position) {
    return static_cast<double>(position.seconds) + position.nanoseconds / 1e9;
}

class PageMusicOutput : public ::testing::Test {
protected:
    void SetUp() override { install_page_clock(); }
    AssetStore assets_;
};

TEST_F(PageMusicOutput, StartsPausedAtTheStartAndPlaysFromThereOnTheFirstPlay) {
    MusicOutput music = MusicOutput::open(assets_, "dark.mp3", {.start = {42, 500'000'000}});
    EXPECT_TRUE(music.paused());
    EXPECT_DOUBLE_EQ(seconds_of(music.smooth_position()), 42.5);
    EXPECT_EQ(take_calls(), "");
    music.play();
    music.play();  // already playing: nothing more
    EXPECT_FALSE(music.paused());
    EXPECT_EQ(take_calls(), "play 42.5");
}

// The native SmoothClock rule on the page's stamps: the burst's start plus the time since it
// was heard, at most the burst's advance.
TEST_F(PageMusicOutput, ReadsTheHeardPositionFromThePagesStamps) {
    struct Case {
        const char* what;
        double end, advance, ago_ms, want;
    };
    const Case cases[] = {
        {"half way through the burst", 10.02, 0.01, 5.0, 10.015},
        {"past the burst: capped at its end", 10.02, 0.01, 50.0, 10.02},
        {"the burst's start", 10.02, 0.01, 0.0, 10.01},
    };
    int sound = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicOutput music = MusicOutput::open(assets_, "dark.mp3");
        music.play();
        set_stamp(++sound, c.end, c.advance, c.ago_ms);
        EXPECT_NEAR(seconds_of(music.smooth_position()), c.want, 0.002);
    }
}

TEST_F(PageMusicOutput, PauseHoldsThePositionAndSeeksMoveWhatPlayNext) {
    MusicOutput music = MusicOutput::open(assets_, "dark.mp3");
    music.play();
    set_stamp(3, 20.0, 0.01, 100.0);
    take_calls();
    music.pause();
    EXPECT_TRUE(music.paused());
    EXPECT_EQ(take_calls(), "stop");
    EXPECT_DOUBLE_EQ(seconds_of(music.smooth_position()), 20.0);
    music.seek({30, 0});  // paused: nothing plays yet
    EXPECT_EQ(take_calls(), "");
    EXPECT_DOUBLE_EQ(seconds_of(music.smooth_position()), 30.0);
    music.play();
    EXPECT_EQ(take_calls(), "play 30");
    music.seek({12, 250'000'000});
    EXPECT_EQ(take_calls(), "seek 12.25");
}

TEST_F(PageMusicOutput, PlayedOutOnlyOnceTheHeardPositionReachesTheEnd) {
    MusicOutput music = MusicOutput::open(assets_, "dark.mp3");
    EXPECT_FALSE(music.played_out());
    music.play();
    set_stamp(4, 227.9, 0.01, 0.0);
    EXPECT_FALSE(music.played_out());
    set_stamp(4, 228.0, 0.0, 0.0);
    EXPECT_TRUE(music.played_out());
}

TEST_F(PageMusicOutput, ReleasingAPlayingOutputStopsThePagesSound) {
    {
        MusicOutput music = MusicOutput::open(assets_, "dark.mp3");
        music.play();
        MusicOutput moved = std::move(music);
        take_calls();
    }
    EXPECT_EQ(take_calls(), "stop");
}

// ?offset=: every reading trails the music by the offset, never before 0; pausing keeps the
// music's own position, so play goes on where the music stopped.
TEST_F(PageMusicOutput, TheOffsetMakesEveryReadingTrailTheMusic) {
    struct Case {
        const char* what;
        double offset_ms, end, want;
        const char* calls;  // pause and play again
    };
    const Case cases[] = {
        {"no offset", 0.0, 20.0, 20.0, "stop, play 20"},
        {"150 ms", 150.0, 20.0, 19.85, "stop, play 20"},
        {"more than the music played", 150.0, 0.1, 0.0, "stop, play 0.1"},
        {"a negative offset: the picture leads", -50.0, 20.0, 20.05, "stop, play 20"},
    };
    int sound = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_offset_ms(c.offset_ms);
        MusicOutput music = MusicOutput::open(assets_, "dark.mp3");
        music.play();
        set_stamp(++sound, c.end, 0.0, 0.0);
        EXPECT_NEAR(seconds_of(music.smooth_position()), c.want, 1e-6);
        take_calls();
        music.pause();
        EXPECT_NEAR(seconds_of(music.smooth_position()), c.want, 1e-6);
        music.play();
        EXPECT_EQ(take_calls(), c.calls);
    }
}

TEST_F(PageMusicOutput, APageWithoutAMusicClockIsAnError) {
    remove_page_clock();
    EXPECT_EQ(error_of([&] { MusicOutput::open(assets_, "dark.mp3"); }),
              "Failed to open audio output: the page has no music clock (window.lumox.clock)");
}

TEST_F(PageMusicOutput, APageAwaitingTheSoundtrackNeedsTheMusicFile) {
    install_page_without_clock();
    EXPECT_EQ(error_of([&] { MusicOutput::open(assets_, "dark.mp3"); }), "Music file not found");
}

}  // namespace
