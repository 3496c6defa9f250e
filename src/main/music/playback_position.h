// The demo clock's value: how far the sound at the head of the player's queue has played.
// Pure arithmetic, no audio calls, so the clock's rounding is tested on its own.
// Plain values; any thread.
#pragma once

#include <cstdint>

// Elapsed playing time of the sound at the head of the player's queue.
struct PlaybackPosition {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // 0 to 999999999

    friend bool operator==(const PlaybackPosition&, const PlaybackPosition&) = default;
};

// float(seconds) + float(nanoseconds) / 1e9, all in single precision.
float demo_time_seconds(PlaybackPosition position);

// The time `frames` sample frames take at `sample_rate` (> 0), exact to the nanosecond below.
// Integer arithmetic throughout, so a long playback never drifts.
PlaybackPosition position_after_frames(std::uint64_t frames, std::uint32_t sample_rate);

// The frame nearest to `position` at `sample_rate` (> 0): frame k plays at k / rate, so this is
// exact to within half a frame. Where a seek lands.
std::uint64_t nearest_frame(PlaybackPosition position, std::uint32_t sample_rate);
