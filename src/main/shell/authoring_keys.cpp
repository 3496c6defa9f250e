/*
 * Turns a key press into an AuthoringAction and formats the status text, reading only the time it
 * is given and the scene's phase list. No state is kept: every phase lookup scans `scene.phases`
 * in list order, so an unsorted or overlapping list still gives one defined answer.
 */
#include "main/shell/authoring_keys.h"

#include "main/music/demo_time.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace {

// Page Up this close after a phase start goes to the one before, so pressing it twice walks
// back instead of landing on the same start again.
constexpr double kSamePhaseStart = 0.25;

// Picks the smallest phase start more than a millisecond after `now`, or nullopt when there is
// none. For example, with starts 0, 10 and 20 and `now` at 10.0004, the result is 20.
std::optional<double> next_phase_start(double now, const SceneConfig& scene) {
    std::optional<double> best;
    for (const PhaseDef& phase : scene.phases) {
        const double start = phase.start;
        // A hair past `now` counts as here: a seek lands within half a frame of its target.
        if (start > now + 1e-3 && (!best || start < *best)) best = start;
    }
    return best;
}

// Picks the latest start more than kSamePhaseStart before `now`, falling back to 0. Starts below 0
// are never chosen. For example, with starts 0, 10 and 20 and `now` at 10.1, 10 is too close, so
// the result is 0.
double previous_phase_start(double now, const SceneConfig& scene) {
    double best = 0.0;
    for (const PhaseDef& phase : scene.phases) {
        const double start = phase.start;
        if (start < now - kSamePhaseStart && start > best) best = start;
    }
    return best;
}

}  // namespace

std::optional<AuthoringAction> authoring_action(const KeyboardInput& key, double now,
                                                const SceneConfig& scene) {
    using Kind = AuthoringAction::Kind;
    if (!key.pressed) return std::nullopt;
    // Holding Shift makes the arrow keys step ten seconds instead of one.
    const double step = key.shift ? 10.0 : 1.0;
    switch (key.key) {
        case PhysicalKey::space: return AuthoringAction{Kind::toggle_pause};
        case PhysicalKey::r: return AuthoringAction{Kind::reload};
        case PhysicalKey::h: return AuthoringAction{Kind::toggle_hud};
        case PhysicalKey::l: return AuthoringAction{Kind::toggle_loop};
        case PhysicalKey::home: return AuthoringAction{Kind::seek, 0.0};
        // Left clamps at 0. Right is not bounded here: seek_position and the player handle a
        // target past the end.
        case PhysicalKey::left: return AuthoringAction{Kind::seek, std::max(0.0, now - step)};
        case PhysicalKey::right: return AuthoringAction{Kind::seek, now + step};
        case PhysicalKey::page_up:
            return AuthoringAction{Kind::seek, previous_phase_start(now, scene)};
        case PhysicalKey::page_down:
            if (const auto start = next_phase_start(now, scene)) {
                return AuthoringAction{Kind::seek, *start};
            }
            return std::nullopt;
        default: return std::nullopt;
    }
}

PlaybackPosition seek_position(double seconds) { return DemoTime{seconds}.position(); }

// Each phase covers the half-open span [start, start + duration), so a phase with zero duration
// never matches. The first matching phase in the list wins.
std::optional<std::size_t> phase_at(double now, const SceneConfig& scene) {
    for (std::size_t i = 0; i < scene.phases.size(); ++i) {
        const PhaseDef& def = scene.phases[i];
        if (now >= def.start && now < static_cast<double>(def.start) + def.duration) return i;
    }
    return std::nullopt;
}

std::string phase_label(double now, const SceneConfig& scene) {
    const std::optional<std::size_t> index = phase_at(now, scene);
    if (!index) return "none";
    const std::string& name = scene.phases[*index].name;
    // An unnamed phase is labelled by its index in the list.
    return name.empty() ? std::to_string(*index) : name;
}

std::string status_line(double now, const SceneConfig& scene, bool paused, bool looping) {
    return fmt::format("time {:.2f} s, phase {}, {}{}", now, phase_label(now, scene),
                       paused ? "paused" : "playing", looping ? ", loop" : "");
}
