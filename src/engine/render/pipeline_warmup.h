// Drawing every pipeline once during set-up (the text pipeline included). Drivers that compile shader code at the first draw
// rather than at pipeline creation (lavapipe takes 40 to 100 ms per pipeline) would otherwise
// stall the first frame of every phase. Each pipeline draws with its real bind groups (the
// sampled formats and sampler states are part of what such a driver compiles for) into a small
// scratch target of the same colour format, never into the real targets, whose contents must
// start untouched. One command buffer is submitted; the caller may wait for the queue to have the
// compilation finished before the first frame.
// Pipelines an authoring reload took over from the previous renderer were drawn when that one was
// built: only fresh passes are drawn, the copy only when `copy_pipeline` is given, and nothing at
// all is submitted when no pipeline is new.
// Borrows everything; main thread only.
#pragma once

#include <span>

#include "engine/render/phases.h"

class TextRenderer;

struct WarmUpDraws {
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    std::span<const Phase> phases;
    WGPUBindGroupLayout uniform_layout = nullptr;
    WGPUBuffer uniform_buffer = nullptr;
    WGPURenderPipeline copy_pipeline = nullptr;  // null: the copy pipeline is not new
    WGPUBindGroup copy_bind_group = nullptr;
    // Draws one invisible quad with its pipeline; none: no text warm-up.
    const TextRenderer* text = nullptr;
};

void warm_up_pipelines(const WarmUpDraws& draws);
