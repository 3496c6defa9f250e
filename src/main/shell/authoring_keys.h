// What the authoring keys do to the music, decided without touching it: Space pauses or resumes,
// Left/Right step one second (ten with Shift), Page Up/Page Down go to the previous/next phase
// start, Home to the beginning, R reloads every asset, H shows or hides the HUD, L starts or ends
// the loop. Pure, so each rule is tested on its own; the authoring session carries the action out
// and prints status_line afterwards.
#pragma once

#include <optional>
#include <string>

#include "main/music/playback_position.h"
#include "main/scene/scene.h"
#include "main/shell/window_event.h"

struct AuthoringAction {
    enum class Kind { toggle_pause, seek, reload, toggle_hud, toggle_loop };
    Kind kind = Kind::toggle_pause;
    double seek_seconds = 0.0;  // for seek: the target, 0 or more
};

// The action for a key press at demo time `now` (seconds), or nullopt for a key that does
// nothing here (releases, other keys, Page Down after the last phase start).
std::optional<AuthoringAction> authoring_action(const KeyboardInput& key, double now,
                                                const SceneConfig& scene);

// Where a seek to `seconds` sends the music: never before 0 (a phase may start before it; not a
// number counts as 0), and a target past the music's end lands at the end, as the player seeks;
// the bound here only keeps the count of nanoseconds in range.
PlaybackPosition seek_position(double seconds);

// The phase drawn at `now` (the first in the list when several overlap), or nullopt between
// phases.
std::optional<std::size_t> phase_at(double now, const SceneConfig& scene);
// The scene's name for the phase at `now`, its index when it has no name, "none" between phases.
std::string phase_label(double now, const SceneConfig& scene);

// "time 12.34 s, phase <label>, playing|paused[, loop]".
std::string status_line(double now, const SceneConfig& scene, bool paused, bool looping = false);
