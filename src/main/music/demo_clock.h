// DemoClock: the demo's clock, which is its music. It owns the audio output and the music player
// (load_music), and it is the one place the demo time is derived: read() turns the player's
// smoothed playing position into seconds (the single-precision conversion every frame has always
// used) and, while a loop runs, keeps that time inside the loop's region, asking the music to
// seek back to the region's start at its end (loop_frame.h). Play, pause and seek act on the
// music, and with it on every later reading.
//
// Owns the output and the player; the output is declared first, so the player is released first
// (it must not outlive its output). Movable, so it can be built before the Engine that keeps it.
// Main thread only; the audio thread lives inside AudioOutput.
#pragma once

#include <optional>
#include <string_view>

#include "main/music/audio_output.h"
#include "main/music/demo_time.h"
#include "main/music/loop_frame.h"
#include "main/music/music.h"
#include "main/music/music_player.h"

class AssetStore;

class DemoClock {
public:
    // Opens the audio output and queues the music paused (load_music; its failures throw Error).
    static DemoClock open(const AssetStore& assets, std::string_view music_name,
                          const MusicOptions& options = {});
    explicit DemoClock(Soundtrack soundtrack);

    void play() { music_player.play(); }
    void pause() { music_player.pause(); }
    bool paused() const { return music_player.is_paused(); }

    // Moves the music, and with it the clock, to `target`.
    void seek(DemoTime target);

    // Keeps the time inside `region` from now on; nothing ends the loop.
    void set_loop(std::optional<LoopRegion> region);
    const std::optional<LoopRegion>& loop() const { return loop_; }

    struct Reading {
        DemoTime shown;                   // what a frame at this moment draws
        std::optional<DemoTime> seek_to;  // the loop's start, when its end was reached
    };
    // The time the next frame draws; when it passed the loop's end, the music is asked back to
    // the loop's start (returned, so the caller can follow, as the music analysis does).
    Reading tick();
    // The time a frame would draw now, with no seek asked for (status lines, key handling).
    DemoTime now() { return read().reading.shown; }

private:
    struct Derived {
        Reading reading;
        bool seek_pending = false;  // a loop's seek has not landed yet
    };
    // The one derivation of the demo time; acts on nothing.
    Derived read();

    AudioOutput audio_output;
    MusicPlayer music_player;
    std::optional<LoopRegion> loop_;
    bool loop_seek_pending_ = false;
};
