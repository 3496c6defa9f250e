#include "engine/gpu/window_surface.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fmt/format.h>

#include "engine/gpu/webgpu_string.h"
#include "main/base/fatal.h"

namespace {

const char* video_driver_name() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "none";
}

}  // namespace

GpuSurface create_window_surface(WGPUInstance instance, SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        fatal(fmt::format("Cannot create the GPU surface: the window has no native handle: {}",
                          SDL_GetError()));
    }

    WGPUSurfaceDescriptor descriptor{};
#if defined(_WIN32)
    WGPUSurfaceSourceWindowsHWND source{};
    if (info.subsystem != SDL_SYSWM_WINDOWS) {
        fatal(fmt::format("Cannot create the GPU surface: the window is not a Win32 window "
                          "(video driver {})",
                          video_driver_name()));
    }
    source.hinstance = info.info.win.hinstance;
    source.hwnd = info.info.win.window;
#else
    WGPUSurfaceSourceXlibWindow source{};
    if (info.subsystem != SDL_SYSWM_X11) {
        fatal(fmt::format("Cannot create the GPU surface: the window is not an X11 window "
                          "(video driver {}); the GPU library presents through Xlib only",
                          video_driver_name()));
    }
    source.display = info.info.x11.display;
    source.window = static_cast<uint64_t>(info.info.x11.window);
#endif
    descriptor.nextInChain = &source.chain;

    // Dawn reports a refused descriptor on stderr itself and may still return an error object;
    // the capability query after it then fails with our message.
    GpuSurface surface{wgpuInstanceCreateSurface(instance, &descriptor)};
    if (!surface) fatal("Cannot create the GPU surface on the window");
    return surface;
}
