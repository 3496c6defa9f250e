#include "main/shell/window.h"

#include <string>

#include "main/shell/fatal.h"
#include "main/shell/window_icon.h"

std::shared_ptr<SDL_Window> create_demo_window() {
    // FULLSCREEN_DESKTOP is the borderless kind: the window covers the display at its current
    // mode. Without a window manager to honour that request (a bare X server) the window still
    // covers the display, because it is created at the display's bounds without decorations.
    SDL_Rect bounds{0, 0, 1280, 720};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_Window* raw = SDL_CreateWindow(kWindowTitle, bounds.x, bounds.y, bounds.w, bounds.h,
                                       SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS |
                                           SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (raw == nullptr) fatal(std::string("Failed to create the window: ") + SDL_GetError());
    std::shared_ptr<SDL_Window> window(raw, SDL_DestroyWindow);
    set_window_icon(window.get());
    return window;
}
