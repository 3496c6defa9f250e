// The native SmoothClock for node, so the page's JavaScript twin (music_clock_web.js) is checked
// against it: one reader, fed stamps in order, as a frame loop reads them.
#include <emscripten/emscripten.h>

#include <chrono>

#include "main/music/smooth_clock.h"

namespace {

SmoothClock reader;

SteadyTime at_ms(double ms) {
    return SteadyTime(std::chrono::nanoseconds(static_cast<long long>(ms * 1e6)));
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void reset_reader() { reader = SmoothClock(); }

// Seconds, as the page reads them; times in milliseconds of performance.now().
EMSCRIPTEN_KEEPALIVE double read_clock(double sound, double end_seconds, double advance_seconds,
                                       double handed_over_ms, double now_ms) {
    BurstStamp stamp;
    stamp.sound = static_cast<std::uint64_t>(sound);
    stamp.end_ns = static_cast<std::uint64_t>(end_seconds * 1e9 + 0.5);
    stamp.advance_ns = static_cast<std::uint64_t>(advance_seconds * 1e9 + 0.5);
    stamp.handed_over = at_ms(handed_over_ms);
    const PlaybackPosition position = reader.read(stamp, at_ms(now_ms));
    return static_cast<double>(to_nanoseconds(position)) / 1e9;
}

}
