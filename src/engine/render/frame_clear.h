// The black frame shown when no phase is active: one "Clear Pass" that clears the window's
// texture to opaque black and draws nothing, then submit and present.
//
// Borrows the context; per-frame objects are released before returning. Main thread only.
#pragma once

#include <string_view>

#include "engine/gpu/webgpu_api.h"

class GpuContext;

inline constexpr std::string_view kClearPassLabel = "Clear Pass";

// Records a render pass labelled `label` that clears `target` to (0, 0, 0, 1) and stores it.
void encode_clear_pass(WGPUCommandEncoder encoder, WGPUTextureView target, std::string_view label);

// Renders and presents one black frame; does nothing when the surface has no texture this frame.
// True when a frame was presented.
bool render_clear_frame(GpuContext& context);
