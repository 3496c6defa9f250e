// The page's still mode (?still=T): one moment of the demo drawn from cleared buffers with the
// golden frames' run-up (render_still), exactly at the render size without letterbox, and read
// back for the page to show and its tests to compare. It runs beside the Engine, not through it:
// a device of its own without a canvas (the headless set-up, its waits paused by Asyncify), no
// music, and the "music" input reads silence, as in the golden frames.
//
// A device lost while the still is made (a driver reset) costs one more attempt on a new device;
// a second loss is thrown with the browser's reason. Every other failure throws Error with the
// native message. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "engine/gpu/render_size.h"

class AssetStore;

// A still's pixels: rows of RGBA bytes without padding.
struct StillPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The moment `seconds` of the demo in `assets` at `size`; `stage_done` follows the set-up's
// stages as Engine::create reports them (may be empty).
StillPicture make_page_still(const AssetStore& assets, RenderSize size, double seconds,
                             const StageDone& stage_done);
