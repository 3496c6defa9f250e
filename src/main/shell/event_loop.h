// The window system's event loop on the main thread (SDL2). It sleeps until an event arrives;
// nothing wakes it periodically, so the picture advances only because every redraw asks for the
// next one. Redraw requests are an SDL user event; at most one is pending at a time.
//
// Owns SDL's video and event subsystems for its lifetime: create it before any window and
// release it after the last one. Main thread only.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "main/shell/window_event.h"

class EventLoop {
public:
    // Initialises SDL's video and events (X11 on Linux: the GPU library presents to Xlib windows
    // only, which also covers Wayland desktops through XWayland). Fatal on failure.
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Calls handler.on_ready once, then hands every window event to the handler, carrying out
    // what it asks for, until it asks to exit. Fatal if waiting for events fails.
    void run(WindowEventHandler& handler);

private:
    void dispatch(WindowEventHandler& handler, const SDL_Event& event);
    void carry_out(const LoopRequests& requests);
    // Queues a redraw event for the window unless one is already pending.
    void request_redraw(SDL_Window* window);

    std::uint32_t redraw_event_type_ = 0;
    bool redraw_pending_ = false;
    bool exit_requested_ = false;
};
