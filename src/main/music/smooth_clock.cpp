/*
 * Converts positions to and from whole nanoseconds and turns a burst stamp plus the current time
 * into a continuous position that, per reader, never goes back within one sound.
 */
#include "main/music/smooth_clock.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kNanosPerSecond = 1000000000;

}  // namespace

std::uint64_t to_nanoseconds(PlaybackPosition position) {
    return position.seconds * kNanosPerSecond + position.nanoseconds;
}

PlaybackPosition from_nanoseconds(std::uint64_t nanoseconds) {
    return {nanoseconds / kNanosPerSecond, static_cast<std::uint32_t>(nanoseconds % kNanosPerSecond)};
}

PlaybackPosition SmoothClock::read(const BurstStamp& stamp, SteadyTime now) {
    const std::uint64_t start_ns = stamp.end_ns - std::min(stamp.advance_ns, stamp.end_ns);
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now - stamp.handed_over);
    // A reader whose clock is a hair behind the audio thread's sees the burst's start.
    const std::uint64_t wall_ns = since.count() > 0 ? static_cast<std::uint64_t>(since.count()) : 0;
    // Example: end 20 ms, advance 10 ms, delay 2 ms and 5 ms since hand-over give a start of 10 ms
    // plus min(3, 10), so 13 ms.
    const std::uint64_t moved_ns =
        std::min(wall_ns - std::min(wall_ns, stamp.delay_ns), stamp.end_ns - start_ns);
    std::uint64_t value_ns = start_ns + moved_ns;

    // Only a new sound number lets the value drop back.
    if (have_last_ && last_sound_ == stamp.sound) value_ns = std::max(value_ns, last_ns_);
    have_last_ = true;
    last_sound_ = stamp.sound;
    last_ns_ = value_ns;
    return from_nanoseconds(value_ns);
}
