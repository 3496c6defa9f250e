/*
 * Sets up the renderer's GPU. It creates an instance that logs into instance_log_, a surface for
 * the window, an adapter that can present to that surface, a device that records into the shared
 * errors_, and the device's queue. The adapter is dropped when the constructor returns. The
 * surface configuration is built once from the surface's capabilities and the window size; after
 * that only its size changes, through resize. reconfigure reapplies the configuration and then
 * calls check().
 */
#include "engine/gpu/gpu_context.h"

#include <algorithm>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "engine/gpu/gpu_device.h"
#include "engine/gpu/gpu_future.h"
#include "engine/gpu/surface_choice.h"
#include "engine/gpu/texture_format_name.h"
#include "engine/gpu/window_surface.h"
#include "main/base/error.h"

GpuContext::GpuContext(FrameWindow window)
    : window_(std::move(window)), errors_(std::make_shared<DeviceErrors>()) {
    // Made before the instance, which logs into it.
    instance_log_ = std::make_unique<InstanceLog>();
    instance_ = create_gpu_instance(instance_log_.get());
    surface_ = create_window_surface(instance_.get(), window_, *instance_log_);
    // Kept only while building: the device holds on to whatever it needs of it.
    GpuAdapter adapter = request_gpu_adapter(instance_.get(), surface_.get());
    // errors_ is shared with the device's callbacks, so the record lives on while a callback still
    // holds it.
    device_ = request_gpu_device(instance_.get(), adapter.get(), errors_);
    queue_ = GpuQueue{wgpuDeviceGetQueue(device_.get())};

    const SurfaceSize size = window_size_px(window_);

    const SurfaceCapabilities capabilities(surface_.get(), adapter.get(), *instance_log_);
    const auto format = choose_surface_format(capabilities.formats());
    if (!format) throw Error("The window surface offers no texture formats for the GPU adapter");
    const auto alpha_mode = choose_alpha_mode(capabilities.alpha_modes());
    if (!alpha_mode) throw Error("The window surface offers no alpha modes for the GPU adapter");

    // This Dawn's configuration has no frame-latency field; it keeps its own swapchain depth.
    surface_config_.device = device_.get();
    surface_config_.format = *format;
    surface_config_.usage = WGPUTextureUsage_RenderAttachment;
    surface_config_.width = size.width;
    surface_config_.height = size.height;
    surface_config_.viewFormatCount = 0;
    surface_config_.viewFormats = nullptr;
    surface_config_.alphaMode = *alpha_mode;
    surface_config_.presentMode = WGPUPresentMode_Fifo;
    reconfigure();
    check();
}

GpuContext::~GpuContext() {
    // The body runs before any member is destroyed. device_ is declared after surface_, so it
    // would otherwise be released first; the surface is unconfigured and released here while the
    // device still exists.
    wgpuSurfaceUnconfigure(surface_.get());
    surface_.reset();
}

void GpuContext::resize(uint32_t width, uint32_t height) {
    // For example, a 0 x 720 size becomes 1 x 720. The format, alpha mode, present mode and usage
    // stay as the constructor set them.
    const SurfaceSize size = clamp_surface_size(width, height);
    surface_config_.width = size.width;
    surface_config_.height = size.height;
    reconfigure();
}

void GpuContext::reconfigure() {
    // A refused configuration arrives at the device's uncaptured-error handler.
    wgpuSurfaceConfigure(surface_.get(), &surface_config_);
    // Throws the first error recorded since the device was made. That error may be older than this
    // call, because the record keeps only the first.
    check();
}

void GpuContext::wait_for_queue_idle() { ::wait_for_queue_idle(instance_.get(), queue_.get()); }

void GpuContext::check() const { errors_->check(); }

void GpuContext::process_events() { wgpuInstanceProcessEvents(instance_.get()); }

bool GpuContext::device_lost() {
    // Pumps events first, so a lost callback that is due has set the flag before it is read.
    process_events();
    return errors_->lost();
}

std::string GpuContext::lost_message() const {
    // Only the first message is kept, so this may be an earlier validation error rather than the
    // loss. The fallback covers a record that is still empty.
    return errors_->first().value_or("GPU device lost");
}

// Dawn then reports a loss with the destroyed reason, which on_device_lost records. device_lost()
// turns true after the next pump.
void GpuContext::lose_device() { wgpuDeviceDestroy(device_.get()); }
