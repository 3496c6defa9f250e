// The loop's arithmetic: a region of demo time that repeats, and the time each frame shows
// inside it. At the region's end (or the music's) the clock asks the music to seek back to its start; the seek
// lands with the audio thread's next burst, so until then the frame's time wraps round to the
// start instead of running on past the end. Pure, so each rule is tested on its own; the
// region's choice from the scene is the shell's (authoring_loop.h).
#pragma once

struct LoopRegion {
    double start_seconds = 0.0;
    double end_seconds = 0.0;  // exclusive, above start
    friend bool operator==(const LoopRegion&, const LoopRegion&) = default;
};

struct LoopFrame {
    double shown_seconds = 0.0;  // what the frame draws, inside [start, end)
    bool seek_to_start = false;  // ask the music to seek to the region's start now
    bool seek_pending = false;   // a seek asked for has not landed yet
};

// The frame at music time `now`, given whether a seek asked for earlier is still on its way and
// whether the music has played to its end: it stops a little short of its length, so a region
// that ends at or past the music's end (the last phase, typically) wraps when the music ends.
LoopFrame loop_frame(double now, const LoopRegion& region, bool seek_pending,
                     bool music_ended = false);
