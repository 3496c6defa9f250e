// What the authoring keys do to the music, decided without touching it: Space pauses or resumes,
// Left/Right step one second (ten with Shift), Page Up/Page Down go to the previous/next phase
// start, Home to the beginning, R reloads every asset. Pure, so each rule is tested on its own;
// App carries the action out and prints status_line afterwards.
#pragma once

#include <optional>
#include <string>

#include "main/scene/scene.h"
#include "main/shell/window_event.h"

struct AuthoringAction {
    enum class Kind { toggle_pause, seek, reload };
    Kind kind = Kind::toggle_pause;
    double seek_seconds = 0.0;  // for seek: the target, 0 or more
};

// The action for a key press at demo time `now` (seconds), or nullopt for a key that does
// nothing here (releases, other keys, Page Down after the last phase start).
std::optional<AuthoringAction> authoring_action(const KeyboardInput& key, double now,
                                                const SceneConfig& scene);

// "time 12.34 s, phase <name>, playing|paused": the phase is the scene's name for the phase
// drawn at `now`, its index when it has no name, "none" between phases.
std::string status_line(double now, const SceneConfig& scene, bool paused);
