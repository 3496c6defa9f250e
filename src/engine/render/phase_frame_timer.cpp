/*
 * Times, for each phase, its first frame and the average of the next kFollowingFrames frames,
 * logging one line per phase. Each frame_started call closes the previous call's interval and
 * credits it to the phase that frame showed, so measurements lag one call behind.
 */
#include "engine/render/phase_frame_timer.h"

#include <spdlog/spdlog.h>

void PhaseFrameTimer::frame_started(Clock::time_point now, std::optional<std::size_t> phase) {
    // Counts only intervals of frames that showed the tracked phase and only until its report.
    if (previous_start_ && previous_phase_ && previous_phase_ == tracked_phase_ && !reported_) {
        const double interval_ms =
            std::chrono::duration<double, std::milli>(now - *previous_start_).count();
        if (previous_was_first_) {
            first_ms_ = interval_ms;
        } else {
            following_total_ms_ += interval_ms;
            if (++following_frames_ == kFollowingFrames) report();
        }
    }
    // A frame with no phase is never first, but going from a phase to none and back restarts its
    // measurement.
    const bool first = phase.has_value() && phase != previous_phase_;
    if (first) {
        // Flushes the outgoing phase's report before the counters reset.
        if (!reported_) report();
        tracked_phase_ = phase;
        first_ms_ = 0.0;
        following_total_ms_ = 0.0;
        following_frames_ = 0;
        reported_ = false;
    }
    previous_start_ = now;
    previous_phase_ = phase;
    previous_was_first_ = first;
}

void PhaseFrameTimer::report() {
    reported_ = true;
    // Nothing is logged when no following frame completed.
    if (following_frames_ == 0 || !tracked_phase_) return;
    spdlog::info("Phase {} first frame {:.1f} ms, next {} frames {:.1f} ms on average",
                 *tracked_phase_, first_ms_, following_frames_,
                 following_total_ms_ / following_frames_);
}
