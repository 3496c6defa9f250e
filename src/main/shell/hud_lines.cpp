/*
 * Builds the HUD's text lines from a HudState snapshot and turns demo time into a bar:beat
 * position for the time line. hud_lines always emits the time, phase and frame-rate lines in that
 * order. It then adds either a single "gpu n/a" line or one line per timed pass, and finally one
 * line per track.
 */
#include "main/shell/hud_lines.h"

#include <cmath>

#include <fmt/format.h>

std::optional<std::string> bar_beat(double t, const HudTempo& tempo) {
    // A bar length of zero or less falls back to 4, so the division below never divides by zero.
    const int per_bar = tempo.beats_per_bar > 0 ? tempo.beats_per_bar : 4;
    // The 1e-9 nudge keeps a time that lies exactly on a beat from flooring to the previous beat
    // through rounding; at 120 bpm, t = 0.5 s gives beat index 1.
    const double beats = std::floor((t - tempo.beat_offset_seconds) * tempo.bpm / 60.0 + 1e-9);
    // An absurd tempo (1e20 bpm, inf) gives a count no integer holds; the HUD leaves it out.
    // 2^62 keeps the conversion exact in range and the bar arithmetic below from overflowing.
    constexpr double kLargestBeat = 4611686018427387904.0;
    if (!(std::fabs(beats) < kLargestBeat)) return std::nullopt;
    const auto beat_index = static_cast<long long>(beats);
    // This is floor division for negative indices. With 4 beats per bar, index -1 gives bar -1 and
    // beat 3, shown as "0:4".
    const long long bar = (beat_index >= 0 ? beat_index / per_bar
                                           : -((-beat_index + per_bar - 1) / per_bar));
    const long long beat = beat_index - bar * per_bar;
    return fmt::format("{}:{}", bar + 1, beat + 1);
}

std::vector<std::string> hud_lines(const HudState& state) {
    std::vector<std::string> lines;
    std::string time = fmt::format("time {:.2f} s", state.demo_time_seconds);
    // A bpm of zero or less leaves the bar read-out off the time line.
    if (state.tempo && state.tempo->bpm > 0.0) {
        if (const auto bar = bar_beat(state.demo_time_seconds, *state.tempo)) {
            time += fmt::format("  bar {}", *bar);
        }
    }
    if (state.looping) time += "  loop";
    lines.push_back(std::move(time));
    if (state.phase_elapsed_seconds) {
        lines.push_back(
            fmt::format("phase {}  +{:.2f} s", state.phase, *state.phase_elapsed_seconds));
    } else {
        lines.push_back(fmt::format("phase {}", state.phase));
    }
    lines.push_back(fmt::format("{:.0f} fps  cpu {:.2f} ms", state.frames_per_second,
                                state.frame_cpu_ms));
    if (!state.gpu_pass_ms) {
        lines.push_back("gpu n/a");
    } else {
        for (const auto& [pass, ms] : *state.gpu_pass_ms) {
            lines.push_back(fmt::format("gpu {} {:.2f} ms", pass, ms));
        }
    }
    for (const auto& [name, value] : state.tracks) {
        lines.push_back(fmt::format("{} {:.3f}", name, value));
    }
    return lines;
}
