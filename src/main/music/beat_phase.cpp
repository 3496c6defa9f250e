#include "main/music/beat_phase.h"

#include <cmath>

namespace {

// Phases are rounded to half precision on their way to the shaders; the largest half below 1
// keeps a phase from reading as a whole turn.
constexpr double kBelowOne = 0.99951171875;

double phase_of(double turns) { return std::fmin(turns - std::floor(turns), kBelowOne); }

}  // namespace

BeatPhase beat_phase(const Tempo& tempo, double seconds) {
    if (!(tempo.bpm > 0.0f)) return {};
    const double beats = (seconds - static_cast<double>(tempo.beat_offset)) * static_cast<double>(tempo.bpm) / 60.0;
    if (!std::isfinite(beats)) return {};
    return {static_cast<float>(phase_of(beats)), static_cast<float>(phase_of(beats / kBeatsPerBar))};
}
