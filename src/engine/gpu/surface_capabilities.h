// The platform-neutral half of making a presentation surface: creating it from a filled-in
// descriptor, and what it supports with an adapter. The platform's half (where the descriptor's
// source comes from) is window_surface.h.
//
// Dawn reports a refused surface and a failed capability query only to the instance's log, so
// both take the InstanceLog the instance was created with, to quote its text when they fail.
// Main thread only.
#pragma once

#include <span>

#include "engine/gpu/gpu_handle.h"

class InstanceLog;

// The surface for a filled-in descriptor; throws Error with Dawn's text when Dawn refuses it (it returns
// an unusable error surface then, not null).
GpuSurface create_surface(WGPUInstance instance, const WGPUSurfaceDescriptor& descriptor,
                          InstanceLog& log);

// What the surface supports with an adapter, owning the arrays. Throws Error with Dawn's text when the
// query fails.
class SurfaceCapabilities {
public:
    SurfaceCapabilities(WGPUSurface surface, WGPUAdapter adapter, InstanceLog& log);
    ~SurfaceCapabilities();
    SurfaceCapabilities(const SurfaceCapabilities&) = delete;
    SurfaceCapabilities& operator=(const SurfaceCapabilities&) = delete;

    std::span<const WGPUTextureFormat> formats() const {
        return {capabilities_.formats, capabilities_.formatCount};
    }
    std::span<const WGPUCompositeAlphaMode> alpha_modes() const {
        return {capabilities_.alphaModes, capabilities_.alphaModeCount};
    }

private:
    WGPUSurfaceCapabilities capabilities_{};
};
