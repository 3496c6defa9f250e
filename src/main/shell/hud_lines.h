// The lines authoring mode's HUD (H) shows, built from a small struct of what the session knows
// about the frame, so each read-out is tested without a window. A read-out the session does not
// have (no tempo in the scene, no GPU timestamps on the device, no tracks) leaves its line out or
// says "n/a". Pure.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HudTempo {
    double bpm = 0.0;
    double beat_offset_seconds = 0.0;  // where beat 1 of bar 1 falls
    int beats_per_bar = 4;
};

struct HudState {
    double demo_time_seconds = 0.0;
    std::optional<HudTempo> tempo;
    std::string phase;  // name, index, or "none"
    std::optional<double> phase_elapsed_seconds;
    double frames_per_second = 0.0;
    double frame_cpu_ms = 0.0;
    // (pass name, milliseconds) per pass; nullopt where the device has no timestamp queries.
    std::optional<std::vector<std::pair<std::string, double>>> gpu_pass_ms;
    std::vector<std::pair<std::string, double>> tracks;  // the scene's track values, by name
    bool looping = false;
};

// "bar:beat", both counted from 1, for demo time `t`; before the first beat the bars count
// below 1 (0:4 is the beat before the first). Nothing when the beat's index is not a finite
// number an integer holds (a tempo of 1e20 bpm or inf, which the scene accepts).
std::optional<std::string> bar_beat(double t, const HudTempo& tempo);

std::vector<std::string> hud_lines(const HudState& state);
