// Authoring mode's loop (L): the region it repeats. The time each frame shows inside it is the
// demo clock's (DemoClock, with loop_frame.h).
//
// The region is the phase drawn when L is pressed or a key seeks (the first in the list where
// several overlap), or between phases the gap from the end of the one before (or 0) to the start
// of the next; after the last phase there is nothing to loop. A phase that starts before 0 loops
// from 0, where the music begins. Pure, so each rule is tested on its own.
#pragma once

#include <optional>

#include "main/music/loop_frame.h"
#include "main/scene/scene.h"

std::optional<LoopRegion> loop_region(double now, const SceneConfig& scene);
