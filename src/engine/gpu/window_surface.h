// The GPU surface of the window the frames are shown in (frame_window.h), and that window's size
// in physical pixels: what differs by platform in the GPU context, with one source file each.
// - window_surface.cpp: an SDL window's native handles, an Xlib display and window on Linux (the
//   Dawn build has no Wayland or XCB surfaces, so the window must come from SDL's x11 video
//   driver), an HWND and HINSTANCE on Windows; the size is SDL's in pixels.
// - window_surface_web.cpp: the page's canvas by its CSS selector; the size is the canvas's
//   backing store, which the page keeps at the display's device pixels.
//
// The caller owns the returned surface and must keep the window alive for as long as it exists.
// Main thread only.
#pragma once

#include "engine/gpu/frame_window.h"
#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/surface_capabilities.h"
#include "engine/gpu/surface_choice.h"

class InstanceLog;

// Throws Error, with the reason, when the window has no usable handle or the GPU library
// refuses it.
GpuSurface create_window_surface(WGPUInstance instance, const FrameWindow& window,
                                 InstanceLog& log);

// The window's drawable area in physical pixels (not the scaled logical size on high-DPI
// screens), each side at least 1.
SurfaceSize window_size_px(const FrameWindow& window);
