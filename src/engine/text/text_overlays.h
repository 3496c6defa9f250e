// The scene's timed text overlays, per frame: which are visible at demo time t, how far they
// have faded in or out, and the two sections each one draws (a drop shadow, then the text),
// handed to the text renderer and drawn into the main target in the "Text Pass".
//
// Sizes and positions follow the render target: `size` is for a 1080-line picture and scales
// with the render height; `x` and `y` are fractions of the width and height. The shadow's
// 1.5-pixel offset does not scale. Main thread, once per frame with an active phase.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/gpu/frame_target.h"
#include "engine/gpu/render_size.h"
#include "engine/text/text_renderer.h"
#include "engine/text/text_section.h"
#include "main/scene/scene.h"

// Pure: the sections for time t, in drawing order (each overlay's shadow, then its text, in
// list order). The sections borrow the overlays' strings.
std::vector<TextSection> build_overlay_sections(std::span<const TextOverlayDef> overlays,
                                                std::uint32_t render_width,
                                                std::uint32_t render_height, float t);

// Queues the visible overlays and records the "Text Pass" (load, store) into the recording's
// target, the main target at the render size. When no overlay is visible it does nothing at
// all: no queue work and no pass.
void draw_text_overlays(TextRenderer& text_renderer, std::span<const TextOverlayDef> overlays,
                        const FrameRecording& frame, float t);

// Prepares each overlay's text once, one overlay at a time, as a frame inside its window would
// (its size, font and position do not change over the window; only its opacity does), so a font
// or a size the text renderer cannot draw is reported now, as the ContentError the frame would
// throw, and the glyphs are cached before the first frame. Records no pass.
void prepare_overlays(TextRenderer& text_renderer, std::span<const TextOverlayDef> overlays,
                      WGPUDevice device, WGPUQueue queue, RenderSize render_size);
