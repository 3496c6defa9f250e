// Creates the WebGPU presentation surface of an SDL window from its native handles: an Xlib
// display and window on Linux (the Dawn build has no Wayland or XCB surfaces, so the window must
// come from SDL's x11 video driver), an HWND and HINSTANCE on Windows.
//
// The caller owns the returned surface and must keep the window alive for as long as it exists.
// Main thread only (SDL window calls).
#pragma once

#include "engine/gpu/gpu_handle.h"

struct SDL_Window;

// Fatal, with the reason, when the window has no usable native handle or Dawn refuses it.
GpuSurface create_window_surface(WGPUInstance instance, SDL_Window* window);
