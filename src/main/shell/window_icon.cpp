#include "main/shell/window_icon.h"

#include <cstdint>

namespace {

constexpr int kIconSizePx = 64;
constexpr std::uint8_t kIconPixels[] = {
#include "main/shell/window_icon_pixels.inc"
};
static_assert(sizeof(kIconPixels) == kIconSizePx * kIconSizePx * 3);

}  // namespace

void set_window_icon(SDL_Window* window) {
    // SDL only reads the pixels during the call, so the surface can borrow the constant data.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(kIconPixels), kIconSizePx, kIconSizePx, 24, kIconSizePx * 3,
        SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) return;  // an icon is a nicety: the demo runs without one
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}
