#include "engine/gpu/window_surface.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fmt/format.h>

#include "engine/gpu/gpu_device.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/error.h"

namespace {

const char* video_driver_name() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "none";
}

}  // namespace

GpuSurface create_surface(WGPUInstance instance, const WGPUSurfaceDescriptor& descriptor,
                          InstanceLog& log) {
    log.take_errors();  // only what this call reports
    GpuSurface surface{wgpuInstanceCreateSurface(instance, &descriptor)};
    const std::string errors = log.take_errors();
    if (!surface || !errors.empty()) {
        throw Error(with_reason("Cannot create the GPU surface on the window", errors));
    }
    return surface;
}

SurfaceCapabilities::SurfaceCapabilities(WGPUSurface surface, WGPUAdapter adapter,
                                         InstanceLog& log) {
    log.take_errors();
    if (wgpuSurfaceGetCapabilities(surface, adapter, &capabilities_) != WGPUStatus_Success) {
        throw Error(with_reason("Cannot read the window surface's capabilities for the GPU adapter",
                          log.take_errors()));
    }
}

SurfaceCapabilities::~SurfaceCapabilities() { wgpuSurfaceCapabilitiesFreeMembers(capabilities_); }

GpuSurface create_window_surface(WGPUInstance instance, SDL_Window* window, InstanceLog& log) {
    SDL_SysWMinfo info;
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
    if (info.subsystem != SDL_SYSWM_X11) {
        throw Error(fmt::format("Cannot create the GPU surface: the window is not an X11 window "
                          "(video driver {}); the GPU library presents through Xlib only",
                          video_driver_name()));
    }
    source.display = info.info.x11.display;
    source.window = static_cast<uint64_t>(info.info.x11.window);
#endif
    descriptor.nextInChain = &source.chain;
    return create_surface(instance, descriptor, log);
}
