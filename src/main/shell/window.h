// The demo's one window: borderless full screen on the display it opens on (the display mode is
// not changed), titled "qvx^lumox", created hidden so nothing shows until the renderer is built.
// The handle is shared: the GPU surface keeps its own reference so the window outlives it.
// Main thread only.
#pragma once

#include <memory>

#include <SDL.h>

inline constexpr const char* kWindowTitle = "qvx^lumox";

// Fatal if the window cannot be created.
std::shared_ptr<SDL_Window> create_demo_window();
