// The native window surface: an SDL window (FrameWindow::native) through its Xlib or Win32
// handles.
#include "engine/gpu/window_surface.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_syswm.h>
#include <fmt/format.h>

#include "main/base/error.h"

namespace {

// Gives the active SDL video driver's name for error messages, or "none" when SDL reports no
// driver because video is not initialised.
const char* video_driver_name() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "none";
}

// Both public functions go through this, so a frame window without a native handle fails the same
// way in each, with Error.
SDL_Window* sdl_window_of(const FrameWindow& window) {
    if (!window.native) throw Error("Cannot create the GPU context without a window");
    return static_cast<SDL_Window*>(window.native.get());
}

}  // namespace

GpuSurface create_window_surface(WGPUInstance instance, const FrameWindow& frame_window,
                                 InstanceLog& log) {
    SDL_Window* window = sdl_window_of(frame_window);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version field set to the compiled SDL version before the call,
    // or it fails.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        throw Error(fmt::format("Cannot create the GPU surface: the window has no native handle: {}",
                          SDL_GetError()));
    }

    WGPUSurfaceDescriptor descriptor{};
#if defined(_WIN32)
    WGPUSurfaceSourceWindowsHWND source{};
    if (info.subsystem != SDL_SYSWM_WINDOWS) {
        throw Error(fmt::format("Cannot create the GPU surface: the window is not a Win32 window "
                          "(video driver {})",
                          video_driver_name()));
    }
    source.hinstance = info.info.win.hinstance;
    source.hwnd = info.info.win.window;
#else
    WGPUSurfaceSourceXlibWindow source{};
    // Only X11 is accepted here, so a window from any other SDL video driver throws now, naming
    // that driver.
    if (info.subsystem != SDL_SYSWM_X11) {
        throw Error(fmt::format("Cannot create the GPU surface: the window is not an X11 window "
                          "(video driver {}); the GPU library presents through Xlib only",
                          video_driver_name()));
    }
    source.display = info.info.x11.display;
    source.window = static_cast<uint64_t>(info.info.x11.window);
#endif
    // The source struct lives on this stack frame and is linked by address, so it must stay in
    // scope until create_surface returns.
    descriptor.nextInChain = &source.chain;
    return create_surface(instance, descriptor, log);
}

SurfaceSize window_size_px(const FrameWindow& frame_window) {
    SDL_Window* window = sdl_window_of(frame_window);
    int width = 0;
    int height = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window, &width, &height);
#else
    // SDL older than 2.26 has no pixel-size query, so this gives the logical size, which is
    // smaller than the pixel size on high-DPI screens.
    SDL_GetWindowSize(window, &width, &height);
#endif
    // Negative sides become 0 before the unsigned cast, so -1 turns into 0 rather than 4294967295.
    return clamp_surface_size(static_cast<uint32_t>(std::max(width, 0)),
                              static_cast<uint32_t>(std::max(height, 0)));
}
