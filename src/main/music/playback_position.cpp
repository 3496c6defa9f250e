#include "main/music/playback_position.h"

float demo_time_seconds(PlaybackPosition position) {
    // Single precision on purpose: every time in the scene is a float, and each frame must see
    // the same rounding the scene's author saw.
    return static_cast<float>(position.seconds) +
           static_cast<float>(position.nanoseconds) / 1000000000.0f;
}

PlaybackPosition position_after_frames(std::uint64_t frames, std::uint32_t sample_rate) {
    constexpr std::uint64_t kNanosPerSecond = 1000000000;
    const std::uint64_t remainder = frames % sample_rate;
    // remainder < sample_rate < 2^32, so remainder * 1e9 fits comfortably in 64 bits.
    return PlaybackPosition{
        .seconds = frames / sample_rate,
        .nanoseconds = static_cast<std::uint32_t>(remainder * kNanosPerSecond / sample_rate),
    };
}

std::uint64_t nearest_frame(PlaybackPosition position, std::uint32_t sample_rate) {
    const std::uint64_t rate = sample_rate;
    return position.seconds * rate +
           (static_cast<std::uint64_t>(position.nanoseconds) * rate + 500000000) / 1000000000;
}
