// The application icon shown by the window system for the demo's window (on Windows the
// executable's icon resource does this job; the same picture is set here for the other systems).
#pragma once

#include <SDL.h>

void set_window_icon(SDL_Window* window);
