/*
 * Runs the SDL2 event loop on the main thread. The constructor sends SDL's log output to spdlog,
 * picks the video driver and registers one user event type for redraw requests. run carries out
 * the handler's on_ready requests, then blocks in SDL_WaitEvent and passes each event to dispatch.
 * dispatch turns SDL events into the handler's window events and feeds every LoopRequests it gets
 * back through carry_out. redraw_pending_ is shared by request_redraw and dispatch, so at most one
 * redraw event sits in SDL's queue, and exit_requested_ is checked only between events.
 */
#include "main/shell/event_loop.h"

#include <string>

#include <spdlog/spdlog.h>

#include "main/shell/fatal.h"

namespace {

// Maps each of SDL's six priorities to the matching spdlog level; any other value is logged at
// info rather than dropped.
spdlog::level::level_enum to_spdlog(SDL_LogPriority priority) {
    switch (priority) {
        case SDL_LOG_PRIORITY_VERBOSE: return spdlog::level::trace;
        case SDL_LOG_PRIORITY_DEBUG: return spdlog::level::debug;
        case SDL_LOG_PRIORITY_INFO: return spdlog::level::info;
        case SDL_LOG_PRIORITY_WARN: return spdlog::level::warn;
        case SDL_LOG_PRIORITY_ERROR: return spdlog::level::err;
        case SDL_LOG_PRIORITY_CRITICAL: return spdlog::level::critical;
        default: return spdlog::level::info;
    }
}

// Installed as SDL's output function with no userdata; the category is kept in the text, so a
// message in category 1 reads "SDL[1]: ...".
void log_sdl_message(void*, int category, SDL_LogPriority priority, const char* message) {
    spdlog::log(to_spdlog(priority), "SDL[{}]: {}", category, message);
}

// Only the keys the handler reacts to get their own value, and every other scancode becomes
// PhysicalKey::other. Scancodes name physical key positions, so the mapping ignores the keyboard
// layout.
PhysicalKey physical_key(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_ESCAPE: return PhysicalKey::escape;
        case SDL_SCANCODE_S: return PhysicalKey::s;
        case SDL_SCANCODE_SPACE: return PhysicalKey::space;
        case SDL_SCANCODE_LEFT: return PhysicalKey::left;
        case SDL_SCANCODE_RIGHT: return PhysicalKey::right;
        case SDL_SCANCODE_PAGEUP: return PhysicalKey::page_up;
        case SDL_SCANCODE_PAGEDOWN: return PhysicalKey::page_down;
        case SDL_SCANCODE_HOME: return PhysicalKey::home;
        case SDL_SCANCODE_R: return PhysicalKey::r;
        case SDL_SCANCODE_H: return PhysicalKey::h;
        case SDL_SCANCODE_L: return PhysicalKey::l;
        default: return PhysicalKey::other;
    }
}

}  // namespace

EventLoop::EventLoop() {
    // Installed before SDL_Init so that messages SDL logs while initialising also reach spdlog.
    SDL_LogSetOutputFunction(log_sdl_message, nullptr);
    // Let the logger filter: hand SDL's messages over at every priority.
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
#if defined(__linux__)
    // SDL_HINT_OVERRIDE outranks an SDL_VIDEODRIVER environment setting, so X11 is used even when
    // the environment asks for another driver.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
#elif defined(_WIN32)
    // The program has no manifest, so Windows would treat it as DPI-unaware and stretch a
    // smaller picture over a scaled display; declaring awareness keeps window and surface sizes
    // in real pixels.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fatal(std::string("Failed to create the event loop: ") + SDL_GetError());
    }
    // SDL reports an exhausted user-event range as (Uint32)-1, not 0, so the check below compares
    // against that value.
    redraw_event_type_ = SDL_RegisterEvents(1);
    if (redraw_event_type_ == static_cast<std::uint32_t>(-1)) {
        fatal(std::string("Failed to create the event loop: no user event left: ") + SDL_GetError());
    }
}

EventLoop::~EventLoop() { SDL_Quit(); }

void EventLoop::run(WindowEventHandler& handler) {
    // on_ready's requests are carried out before the first wait, so a redraw it asks for is
    // already queued when SDL_WaitEvent first runs.
    carry_out(handler.on_ready());
    SDL_Event event;
    while (!exit_requested_) {
        // SDL_WaitEvent blocks until an event arrives and returns 0 only on error, so the loop
        // uses no CPU between events.
        if (SDL_WaitEvent(&event) == 0) {
            fatal(std::string("The event loop failed: ") + SDL_GetError());
        }
        dispatch(handler, event);
    }
}

// The redraw is queued before the exit flag is set. When both are asked for, run still returns
// after the current dispatch and the queued redraw is never handled.
void EventLoop::carry_out(const LoopRequests& requests) {
    if (requests.redraw != nullptr) request_redraw(requests.redraw);
    if (requests.exit) exit_requested_ = true;
}

void EventLoop::request_redraw(SDL_Window* window) {
    // A request made while one is pending pushes nothing, for example an EXPOSED event that
    // arrives while a handler's redraw waits. A null window, which SDL_GetWindowFromID gives for
    // an unknown ID, is ignored.
    if (redraw_pending_ || window == nullptr) return;
    SDL_Event event{};
    event.type = redraw_event_type_;
    event.user.windowID = SDL_GetWindowID(window);
    if (SDL_PushEvent(&event) < 0) {
        fatal(std::string("Failed to request a redraw: ") + SDL_GetError());
    }
    // Set only after the push succeeds; dispatch clears it when the event comes out of the queue.
    redraw_pending_ = true;
}

void EventLoop::dispatch(WindowEventHandler& handler, const SDL_Event& event) {
    // The registered type is not a compile-time constant, so it is tested before the switch. The
    // flag is cleared before the handler runs so that a redraw the handler asks for can queue the
    // next frame.
    if (event.type == redraw_event_type_) {
        redraw_pending_ = false;
        carry_out(handler.on_window_event(RedrawRequested{}));
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            // The system's quit request (last window closed, Ctrl+C in the console).
            carry_out(handler.on_window_event(CloseRequested{}));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Presses and releases both go through; shift counts as held when either shift key is
            // down.
            carry_out(handler.on_window_event(
                KeyboardInput{physical_key(event.key.keysym.scancode), event.type == SDL_KEYDOWN,
                              (event.key.keysym.mod & KMOD_SHIFT) != 0}));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    carry_out(handler.on_window_event(CloseRequested{}));
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // The event carries points; the surface wants physical pixels.
                    SDL_Window* window = SDL_GetWindowFromID(event.window.windowID);
                    // The event's point size is kept only if the window can no longer be found.
                    // Otherwise the pixel size replaces it, so 800x600 points on a 2x display
                    // become 1600x1200.
                    int width = event.window.data1;
                    int height = event.window.data2;
                    if (window != nullptr) SDL_GetWindowSizeInPixels(window, &width, &height);
                    // Negative sizes are clamped to 0 before the unsigned cast so that they cannot
                    // wrap to huge values.
                    carry_out(handler.on_window_event(
                        Resized{static_cast<std::uint32_t>(width < 0 ? 0 : width),
                                static_cast<std::uint32_t>(height < 0 ? 0 : height)}));
                    break;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                    // The system asks for the window to be repainted.
                    request_redraw(SDL_GetWindowFromID(event.window.windowID));
                    break;
                default: break;
            }
            break;
        default: break;
    }
}
