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
    // The music's position for this time (rounded to the nanosecond; negative times are 0).
    PlaybackPosition position() const;

    friend bool operator==(const DemoTime&, const DemoTime&) = default;
};
