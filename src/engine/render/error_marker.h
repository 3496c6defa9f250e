// The red square authoring mode draws in the top-left corner of the window while a file that
// failed to load is waiting to be fixed: one small pass drawn over the finished frame.
//
// Built only when the first error happens, so a session without errors (and the default mode)
// never makes it. Owns its pipeline; borrows the device. Main thread only.
#pragma once

#include <cstdint>

#include "engine/gpu/frame_target.h"
#include "engine/gpu/gpu_handle.h"

class ErrorMarker {
public:
    ErrorMarker(WGPUDevice device, WGPUTextureFormat format);

    // Records the square over what `target` (in the marker's format) already holds.
    void encode(WGPUCommandEncoder encoder, const FrameTarget& target) const;

    // The side of the square in pixels (smaller on a smaller target).
    static constexpr std::uint32_t kSide = 16;

private:
    GpuRenderPipeline pipeline_;
};
