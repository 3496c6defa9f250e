// Recording the two kinds of full-screen draw the renderer makes, each in a render pass of its
// own that first clears its target to opaque black: a phase pass (3 vertices, the pass's
// pipeline, group 0 = "Uniform BG", group 1 = its inputs, blend constant = the fade in all four
// channels) and the copy pass (6 vertices, the copy pipeline and "Copy BG"). Shared by the frame,
// the pipeline warm-up, the tests and the tools, so all of them draw exactly as the demo does.
// Borrows everything; main thread only.
#pragma once

#include <string_view>

#include "engine/gpu/webgpu_api.h"

inline constexpr std::string_view kCopyPassLabel = "Copy Pass";

// One phase pass's draw: its label, pipeline, bind groups and fade.
struct PhasePassDraw {
    std::string_view label;
    WGPURenderPipeline pipeline = nullptr;
    WGPUBindGroup uniform_bind_group = nullptr;  // group 0, "Uniform BG"
    WGPUBindGroup input_bind_group = nullptr;    // group 1, the pass's inputs
    float fade = 1.0f;
};

void encode_phase_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                       const PhasePassDraw& draw);

void encode_copy_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                      WGPURenderPipeline copy_pipeline, WGPUBindGroup copy_bind_group);
