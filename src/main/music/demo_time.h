// DemoTime: a moment of the demo, in seconds of music played. Made by the demo clock
// (demo_clock.h) from the music's playing position, by the export from a frame's number, and by
// the authoring keys from the scene's times; every layer from the clock up passes this one type.
// A frame draws at its single-precision value, in which every time of the scene is measured.
// Plain value; any thread.
#pragma once

#include "main/music/playback_position.h"

struct DemoTime {
    double seconds = 0.0;

    // The time the frame's timeline works in.
    float frame_seconds() const { return static_cast<float>(seconds); }
    // Where a seek to this time sends the music: never before 0 (not a number counts as 0);
    // rounded to the nanosecond, and bounded only to keep the count of nanoseconds in range (a
    // target past the music's end lands at the end, as the player seeks).
    PlaybackPosition position() const;

    friend bool operator==(const DemoTime&, const DemoTime&) = default;
};
