// Creates the WebGPU presentation surface of an SDL window from its native handles: an Xlib
// display and window on Linux (the Dawn build has no Wayland or XCB surfaces, so the window must
// come from SDL's x11 video driver), an HWND and HINSTANCE on Windows.
//
// The caller owns the returned surface and must keep the window alive for as long as it exists.
// Main thread only (SDL window calls).
//
// Dawn reports a refused surface and a failed capability query only to the instance's log, so
// both take the InstanceLog the instance was created with, to quote its text when they fail.
#pragma once

#include <span>

#include "engine/gpu/gpu_handle.h"

struct SDL_Window;
class InstanceLog;

// Throws Error, with the reason, when the window has no usable native handle or Dawn refuses it.
GpuSurface create_window_surface(WGPUInstance instance, SDL_Window* window, InstanceLog& log);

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
