/*
 * Runs the demo on a WebGPU device of its own and sends the picture to one of two places. The
 * constructor checks the render size against the device, creates the canvas surface unless the
 * output is a still, builds the render kit and the show, and for a still makes an offscreen target
 * with its view. still() renders one moment into that target and reads it back as RGBA. frame()
 * records the offscreen work, reconfigures the surface only when the canvas size changes, then
 * takes the canvas texture, encodes the final pass and presents. The two outputs exclude each
 * other: still() throws without a target, frame() throws without a surface.
 */
#include "main/shell/web/web_demo.h"

#include <utility>

#include <fmt/format.h>

#include "engine/gpu/surface_choice.h"
#include "engine/gpu/webgpu_string.h"
#include "engine/render/renderer_rebuild.h"
#include "engine/render/still_frame.h"
#include "main/base/error.h"

namespace {

// The still's target is the golden frames' format; the canvas takes the same (the binding
// configures the canvas with the linear twin and renders through this sRGB view), so both give
// the native picture.
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

// Binds the canvas that `selector` finds by chaining a canvas-selector source into the surface
// descriptor; a null surface becomes an Error naming the selector.
GpuSurface create_canvas_surface(WGPUInstance instance, const std::string& selector) {
    WGPUSurfaceSourceCanvasHTMLSelector source{};
    source.chain.sType = WGPUSType_SurfaceSourceCanvasHTMLSelector;
    source.selector = wgpu_string(selector);
    WGPUSurfaceDescriptor descriptor{};
    descriptor.nextInChain = &source.chain;
    descriptor.label = wgpu_string("Canvas Surface");
    GpuSurface surface{wgpuInstanceCreateSurface(instance, &descriptor)};
    if (!surface) throw Error(fmt::format("The page has no WebGPU canvas at \"{}\"", selector));
    return surface;
}

}  // namespace

WebDemo::WebDemo(const AssetStore& assets, SceneConfig scene, RenderSize size,
                 const Output& output, MusicAnalysis* music_analysis) {
    // Checked first, so a size the device cannot take fails before anything is made on it.
    size.check_fits(gpu_.device());
    // A still has no surface, which is what makes frame() refuse it later.
    if (!output.still) surface_ = create_canvas_surface(gpu_.instance(), output.canvas_selector);
    kit_ = std::make_unique<RenderKit>(RenderDesc{gpu_.device(), gpu_.queue(), kFormat, size});
    // Inside the device's error scopes, so a shader that does not compile names its file.
    show_ = build_show(gpu_.instance(), *kit_, assets, std::move(scene),
                       RendererBuildOptions{.music_analysis = music_analysis});
    gpu_.check();
    if (output.still) {
        still_target_ = gpu_.create_texture(size.width(), size.height(), kFormat,
                                            HeadlessGpu::kTargetUsage, "Still Target");
        still_view_ = GpuTextureView{wgpuTextureCreateView(still_target_.get(), nullptr)};
    }
}

void WebDemo::wait_idle() { gpu_.wait_idle(); }

WebDemo::~WebDemo() {
    // The surface width stays 0 until configure_surface has run, so a surface that was never
    // configured is not unconfigured.
    if (surface_ && surface_width_px_ != 0) wgpuSurfaceUnconfigure(surface_.get());
}

StillPicture WebDemo::still(double seconds) {
    if (!still_target_) throw Error("This page draws into its canvas, not a still");
    const RenderSize size = kit_->size();
    render_still(gpu_.device(), gpu_.queue(), show_->renderer(), show_->scene(), seconds,
                 {still_view_.get(), size.width(), size.height()});
    gpu_.check();
    // The texture is read back in its BGRA order and swapped into the RGBA rows that StillPicture
    // holds.
    return {size.width(), size.height(), rgba_from_bgra(gpu_.read_texture(still_target_.get()))};
}

void WebDemo::clear_buffers() {
    GpuCommandEncoder encoder = gpu_.create_encoder("Start Clear Encoder");
    clear_buffer_targets(encoder.get(), show_->renderer(), show_->scene());
    gpu_.submit(std::move(encoder));
}

void WebDemo::configure_surface(std::uint32_t width_px, std::uint32_t height_px) {
    const SurfaceSize size = clamp_surface_size(width_px, height_px);
    // Both fields start at 0, so the first frame always configures. A canvas of 1920×1080 on two
    // frames in a row configures only once.
    if (size.width == surface_width_px_ && size.height == surface_height_px_) return;
    WGPUSurfaceConfiguration config{};
    config.device = gpu_.device();
    config.format = kFormat;
    config.usage = WGPUTextureUsage_RenderAttachment;
    config.width = size.width;
    config.height = size.height;
    config.alphaMode = WGPUCompositeAlphaMode_Opaque;
    config.presentMode = WGPUPresentMode_Fifo;
    wgpuSurfaceConfigure(surface_.get(), &config);
    surface_width_px_ = size.width;
    surface_height_px_ = size.height;
}

void WebDemo::frame(double seconds, std::uint32_t canvas_width_px,
                    std::uint32_t canvas_height_px) {
    if (!surface_) throw Error("This page draws a still, not frames");
    configure_surface(canvas_width_px, canvas_height_px);
    Renderer& renderer = show_->renderer();
    GpuCommandEncoder encoder = gpu_.create_encoder("Frame Encoder");
    const FramePlan plan = renderer.encode_offscreen(encoder.get(), static_cast<float>(seconds));
    // The view is null because write_copy_uniforms needs only the canvas size here; the real view
    // comes after the texture is taken.
    FrameTarget canvas{nullptr, surface_width_px_, surface_height_px_};
    renderer.write_copy_uniforms(plan, canvas);
    // Only now, with the offscreen work recorded, is the canvas's texture taken.
    WGPUSurfaceTexture surface_texture{};
    wgpuSurfaceGetCurrentTexture(surface_.get(), &surface_texture);
    const GpuTexture texture{surface_texture.texture};
    // A status other than Use, or a null texture, ends the frame before anything is submitted; the
    // message carries the raw status number.
    if (surface_texture_action(surface_texture.status) != SurfaceTextureAction::Use || !texture) {
        throw Error(fmt::format("Cannot get the canvas's texture (status {})",
                                static_cast<std::uint32_t>(surface_texture.status)));
    }
    const GpuTextureView view{wgpuTextureCreateView(texture.get(), nullptr)};
    renderer.encode_final_pass(encoder.get(), plan, view.get());
    gpu_.submit(std::move(encoder));
    // The browser shows the canvas when this animation frame's task ends.
    wgpuSurfacePresent(surface_.get());
}

bool WebDemo::device_lost() {
    // Pumped first so that a lost callback the browser has already settled has run before the flag
    // is read.
    wgpuInstanceProcessEvents(gpu_.instance());
    return gpu_.device_lost();
}

std::string WebDemo::device_lost_message() const {
    // Used when the device recorded no message of its own.
    return gpu_.first_error().value_or("GPU device lost");
}

void WebDemo::lose_device() { wgpuDeviceDestroy(gpu_.device()); }
