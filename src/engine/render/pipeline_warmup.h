// Drawing every pipeline once during set-up (the text pipeline included). Drivers that compile shader code at the first draw
// rather than at pipeline creation (lavapipe takes 40 to 100 ms per pipeline) would otherwise
// stall the first frame of every phase. Each pipeline draws with its real bind groups (the
// sampled formats and sampler states are part of what such a driver compiles for) into a small
// scratch target of the same colour format, never into the real targets, whose contents must
// start untouched. One command buffer is submitted; the caller may wait for the queue to have the
// compilation finished before the first frame.
// Pipelines the content cache already held were drawn when they were made: the caller lists only
// the new ones (passes, the copy when `copy_pipeline` is given, the text when `text` is), and
// nothing at all is submitted when there is none.
// Borrows everything; main thread only.
#pragma once

#include <vector>

#include "engine/gpu/gpu_handle.h"

class TextRenderer;

// One pass pipeline with its real input bind group.
struct WarmUpPass {
    WGPURenderPipeline pipeline = nullptr;
    WGPUBindGroup bind_group = nullptr;
};

struct WarmUpDraws {
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    std::vector<WarmUpPass> passes;
    WGPUBindGroupLayout uniform_layout = nullptr;
    WGPUBuffer uniform_buffer = nullptr;
    WGPURenderPipeline copy_pipeline = nullptr;  // null: the copy pipeline is not new
    WGPUBindGroup copy_bind_group = nullptr;
    // Draws one invisible quad with its pipeline; none: no text warm-up.
    const TextRenderer* text = nullptr;
};

void warm_up_pipelines(const WarmUpDraws& draws);
