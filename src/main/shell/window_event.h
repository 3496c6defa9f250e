// What passes between the event loop and its handler: the window events, translated from SDL's
// by the loop so the handler does not depend on SDL's event structures, and what the handler asks
// of the loop in return. The loop knows the handler only through WindowEventHandler, so neither
// includes the other. Main thread only.
#pragma once

#include <cstdint>
#include <variant>

struct SDL_Window;

// Keys by physical position (layout-independent), as SDL scancodes report them.
// The authoring keys (space to l) act only with --assets.
enum class PhysicalKey { escape, s, space, left, right, page_up, page_down, home, r, h, l, other };

struct CloseRequested {};
// Each auto-repeat of a held key arrives as one more press.
struct KeyboardInput {
    PhysicalKey key = PhysicalKey::other;
    bool pressed = false;
    bool shift = false;  // either Shift key held
};
struct Resized {
    std::uint32_t width_px = 0;
    std::uint32_t height_px = 0;
};
struct RedrawRequested {};

using WindowEvent = std::variant<CloseRequested, KeyboardInput, Resized, RedrawRequested>;

// What the handler wants once it has handled something.
struct LoopRequests {
    SDL_Window* redraw = nullptr;  // queue a redraw event for this window (at most one is pending)
    bool exit = false;             // the loop returns after this event
};

class WindowEventHandler {
public:
    // Windows may be created now; called once, before any event.
    virtual LoopRequests on_ready() = 0;
    virtual LoopRequests on_window_event(const WindowEvent& event) = 0;

protected:
    ~WindowEventHandler() = default;  // never owned through this interface
};
