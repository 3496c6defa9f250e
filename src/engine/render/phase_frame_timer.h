// Watches the frame intervals around phase changes, so a stall on a phase's first frame (a shader
// compiled at its first draw, a target touched for the first time) shows up in the log: per phase,
// the interval that began with its first frame and the mean of the next ones, logged at info
// level as
//   Phase 3 first frame 21.4 ms, next 10 frames 20.9 ms on average
// An interval is measured from the start of one frame to the start of the next, so it includes
// the GPU work that presenting waits for. Plain values and the logger; main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

class PhaseFrameTimer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFollowingFrames = 10;

    // Called at the start of every frame with its phase index (nothing on the black path).
    void frame_started(Clock::time_point now, std::optional<std::size_t> phase);

private:
    void report();

    std::optional<Clock::time_point> previous_start_;
    std::optional<std::size_t> previous_phase_;
    bool previous_was_first_ = false;

    std::optional<std::size_t> tracked_phase_;
    double first_ms_ = 0.0;
    double following_total_ms_ = 0.0;
    int following_frames_ = 0;
    bool reported_ = true;
};
