// FrameWindow: the window the frames are shown in, as the shell hands it to the engine. Natively
// the shell's SDL window; in the browser the page's canvas, named by a CSS selector. Only the
// platform's window_surface file looks inside (window_surface.h), so the engine's interface names
// no windowing library.
//
// A value; the native handle is shared, so the window outlives every GPU surface made on it.
#pragma once

#include <memory>
#include <string>

struct FrameWindow {
    // Natively the SDL_Window (its deleter destroys it); empty in the browser.
    std::shared_ptr<void> native = {};
    // In the browser the canvas's CSS selector ("#picture"); empty natively.
    std::string canvas_selector = {};
};
