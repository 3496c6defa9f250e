// The values that travel together through the frame's recording: the target a frame draws into
// (its view and size in pixels) and, for what also uploads while it records (the text), the
// device, queue and encoder with it. Borrowed handles only; a value lives for one call.
#pragma once

#include <cstdint>

#include "engine/gpu/webgpu_api.h"

struct FrameTarget {
    WGPUTextureView view = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct FrameRecording {
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUCommandEncoder encoder = nullptr;
    FrameTarget target;
};
