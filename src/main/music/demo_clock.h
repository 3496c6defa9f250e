// DemoClock: the demo's clock, which is its music. It owns the music output (music_output.h: the
// audio output and the music player natively, the page's Web Audio clock in the browser), and it
// is the one place the demo time is derived: read() turns the player's
// smoothed playing position into seconds (the single-precision conversion every frame has always
// used) and, while a loop runs, keeps that time inside the loop's region, asking the music to
// seek back to the region's start at its end (loop_frame.h). Play, pause and seek act on the
// music, and with it on every later reading.
//
// Movable, so it can be built before the Engine that keeps it. Main thread only; the audio thread
// lives inside the native output.
#pragma once

#include <optional>
#include <string_view>

#include "main/music/demo_time.h"
#include "main/music/loop_frame.h"
#include "main/music/music.h"
#include "main/music/music_output.h"

class AssetStore;

class DemoClock {
public:
    // Opens the music output with the music paused (MusicOutput::open; failures throw Error).
    static DemoClock open(const AssetStore& assets, std::string_view music_name,
                          const MusicOptions& options = {});
    explicit DemoClock(MusicOutput music);

    void play() { music_.play(); }
    void pause() { music_.pause(); }
    bool paused() const { return music_.paused(); }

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

    MusicOutput music_;
    std::optional<LoopRegion> loop_;
    bool loop_seek_pending_ = false;
};
