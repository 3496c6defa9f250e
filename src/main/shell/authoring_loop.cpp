#include "main/shell/authoring_loop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "main/shell/authoring_keys.h"

std::optional<LoopRegion> loop_region(double now, const SceneConfig& scene) {
    if (const std::optional<std::size_t> index = phase_at(now, scene)) {
        const PhaseDef& phase = scene.phases[*index];
        // The music has no time before 0 to seek back to: a phase starting earlier loops from 0.
        // (`now`, a music time, is 0 or more, so the phase still ends after 0.)
        return LoopRegion{std::max(0.0, static_cast<double>(phase.start)),
                          static_cast<double>(phase.start) + phase.duration};
    }
    double gap_start = 0.0;
    double gap_end = std::numeric_limits<double>::infinity();
    for (const PhaseDef& phase : scene.phases) {
        const double start = phase.start;
        const double end = start + phase.duration;
        if (end <= now) gap_start = std::max(gap_start, end);
        if (start > now) gap_end = std::min(gap_end, start);
    }
    if (!std::isfinite(gap_end) || !(gap_end > gap_start)) return std::nullopt;
    return LoopRegion{gap_start, gap_end};
}
