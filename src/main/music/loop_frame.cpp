#include "main/music/loop_frame.h"

#include <cmath>

LoopFrame loop_frame(double now, const LoopRegion& region, bool seek_pending, bool music_ended) {
    if (now >= region.start_seconds && now < region.end_seconds) {
        if (music_ended) return {region.start_seconds, !seek_pending, true};
        return {now, false, false};
    }
    if (now < region.start_seconds) {
        // A seek lands on the sample nearest its target, which can be a hair before the start.
        return {region.start_seconds, false, seek_pending};
    }
    const double length = region.end_seconds - region.start_seconds;
    double shown = region.start_seconds + std::fmod(now - region.start_seconds, length);
    if (!(shown < region.end_seconds)) shown = region.start_seconds;  // rounding at the edge
    return {shown, !seek_pending, true};
}
