// The browser's window surface: the page's canvas (FrameWindow::canvas_selector) through the
// WebGPU binding, which configures the canvas with the linear twin of an sRGB format and renders
// through the sRGB view (webgpu_web.js).
#include "engine/gpu/window_surface.h"

#include <emscripten.h>

#include <cstdint>

#include <fmt/format.h>

#include "engine/gpu/webgpu_string.h"
#include "main/base/error.h"

namespace {

// clang-format off
// The canvas's backing store in device pixels (the page keeps it so); 0 x 0 without a canvas.
EM_JS(void, canvas_size_px, (const char* selector, std::uint32_t* size), {
  const canvas = document.querySelector(UTF8ToString(selector));
  HEAPU32[size >> 2] = canvas ? canvas.width : 0;
  HEAPU32[(size >> 2) + 1] = canvas ? canvas.height : 0;
});
// clang-format on

}  // namespace

GpuSurface create_window_surface(WGPUInstance instance, const FrameWindow& window,
                                 InstanceLog& log) {
    WGPUSurfaceSourceCanvasHTMLSelector source{};
    source.chain.sType = WGPUSType_SurfaceSourceCanvasHTMLSelector;
    source.selector = wgpu_string(window.canvas_selector);
    WGPUSurfaceDescriptor descriptor{};
    descriptor.nextInChain = &source.chain;
    descriptor.label = wgpu_string("Canvas Surface");
    try {
        return create_surface(instance, descriptor, log);
    } catch (const Error&) {
        // The binding says why in the console; the page's message names the canvas.
        throw Error(
            fmt::format("The page has no WebGPU canvas at \"{}\"", window.canvas_selector));
    }
}

SurfaceSize window_size_px(const FrameWindow& window) {
    std::uint32_t size[2] = {};
    canvas_size_px(window.canvas_selector.c_str(), size);
    return clamp_surface_size(size[0], size[1]);
}
