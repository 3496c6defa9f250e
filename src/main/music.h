// Music playback: the soundtrack and the demo clock.
// (Interface sketch; the music work owns and may extend this header.)
#pragma once

#include <cstdint>
#include <string_view>

class AssetStore;

// Elapsed playing time of the sound at the head of the player's queue.
struct PlaybackPosition {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // 0 to 999999999
};

// float(seconds) + float(nanoseconds) / 1e9, all in single precision.
float demo_time_seconds(PlaybackPosition position);
