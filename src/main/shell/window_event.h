// The window events the App reacts to, translated from SDL's by the event loop so the App does
// not depend on SDL's event structures.
#pragma once

#include <cstdint>
#include <variant>

// Keys by physical position (layout-independent), as SDL scancodes report them.
enum class PhysicalKey { escape, s, other };

struct CloseRequested {};
struct KeyboardInput {
    PhysicalKey key = PhysicalKey::other;
    bool pressed = false;
    bool repeat = false;  // not examined: each auto-repeat counts as a press
};
struct Resized {
    std::uint32_t width_px = 0;
    std::uint32_t height_px = 0;
};
struct RedrawRequested {};

using WindowEvent = std::variant<CloseRequested, KeyboardInput, Resized, RedrawRequested>;
