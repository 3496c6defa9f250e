// Authoring mode's loop (L): the region it repeats and the time each frame shows inside it.
//
// The region is the phase drawn when L is pressed or a key seeks (the first in the list where
// several overlap), or between phases the gap from the end of the one before (or 0) to the start
// of the next; after the last phase there is nothing to loop. A phase that starts before 0 loops
// from 0, where the music begins. At the region's end (or the music's) the session
// asks the music to seek back to its start; the seek lands with the audio thread's next burst,
// so until then the frame's time wraps round to the start instead of running on past the end.
// Pure, so each rule is tested on its own.
#pragma once

#include <optional>

#include "main/scene/scene.h"

struct LoopRegion {
    double start_seconds = 0.0;
    double end_seconds = 0.0;  // exclusive, above start
    friend bool operator==(const LoopRegion&, const LoopRegion&) = default;
};

std::optional<LoopRegion> loop_region(double now, const SceneConfig& scene);

struct LoopFrame {
    double shown_seconds = 0.0;  // what the frame draws, inside [start, end)
    bool seek_to_start = false;  // ask the music to seek to the region's start now
    bool seek_pending = false;   // a seek asked for has not landed yet
};

// The frame at music time `now`, given whether a seek asked for earlier is still on its way and
// whether the music has played to its end: it stops a little short of its length, so a region
// that ends at or past the music's end (the last phase, typically) wraps when the music ends.
LoopFrame loop_frame(double now, const LoopRegion& region, bool seek_pending,
                     bool music_ended = false);
