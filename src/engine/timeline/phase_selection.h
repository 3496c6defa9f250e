// Which phase is on screen at a demo time, how far into it we are, and how opaque it is.
// Pure single-precision arithmetic over the phases' four times: no GPU, no clock, no state, so
// every boundary case is tested directly. The caller reads the clock once per frame and passes
// the same time to everything else in that frame.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

struct ActivePhase {
    std::size_t index = 0;    // position in the phase list
    float phase_time = 0.0f;  // demo time - start, seconds
    float fade = 1.0f;        // 0 (black) to 1 (the passes' own output)

    friend bool operator==(const ActivePhase&, const ActivePhase&) = default;
};

// The fade of a phase at `phase_time` seconds into it. The fade-in test comes first, so when the
// two ramps overlap the fade-in wins until it ends; a zero (or negative) length never ramps, so
// nothing divides by zero.
float phase_fade(float phase_time, float duration, float fade_in, float fade_out);

// The first phase (in list order) whose [start, start + duration) holds `demo_time`, or nothing:
// overlaps go to the earlier entry, gaps are black. `PhaseLike` has float members start,
// duration, fade_in and fade_out (the runtime Phase, or a plain record in tests).
template <class PhaseLike>
std::optional<ActivePhase> select_active_phase(std::span<const PhaseLike> phases,
                                               float demo_time) {
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const PhaseLike& phase = phases[i];
        const float end = phase.start + phase.duration;
        if (phase.start <= demo_time && demo_time < end) {
            const float phase_time = demo_time - phase.start;
            return ActivePhase{i, phase_time,
                               phase_fade(phase_time, phase.duration, phase.fade_in,
                                          phase.fade_out)};
        }
    }
    return std::nullopt;
}
