// The GPU context of the renderer: the device and queue, and the presentation surface of the
// window the frames are shown in (an SDL window natively, the page's canvas in the browser:
// window_surface.h) with its configuration. Built first of the GPU stages, and again after a lost
// device; the surface format chosen here is the one colour format of every render target.
//
// Ownership: holds the window (a shared reference natively) so it outlives the surface, and owns
// the instance, surface, device and queue. The surface is unconfigured and released first, while
// the device still exists (Dawn destroys a device with its last external reference, and a
// configured surface released after that crashes in the swapchain); the rest goes in reverse
// order of creation. The adapter is released at the end of construction. The instance is kept,
// unlike the adapter, because wgpuInstanceProcessEvents is how Dawn delivers device-lost
// callbacks and retires finished per-frame work; process_events() pumps it once per presented
// frame.
//
// Does not create render targets or pipelines. Every failure throws Error; an error the device
// reports through its callbacks is kept until check() throws it (gpu_device.h). Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <string>

#include "engine/gpu/frame_window.h"
#include "engine/gpu/gpu_handle.h"

class DeviceErrors;
class InstanceLog;

class GpuContext {
public:
    // Throws Error if any GPU step fails.
    explicit GpuContext(FrameWindow window);

    ~GpuContext();

    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    WGPUInstance instance() const { return instance_.get(); }
    WGPUSurface surface() const { return surface_.get(); }
    WGPUDevice device() const { return device_.get(); }
    WGPUQueue queue() const { return queue_.get(); }
    // The configuration last applied to the surface.
    const WGPUSurfaceConfiguration& surface_config() const { return surface_config_; }

    // A new window size in physical pixels: each side is raised to at least 1 and the surface is
    // configured again, keeping format, present mode, alpha mode and usage.
    void resize(uint32_t width, uint32_t height);

    // Applies the current configuration again (after an outdated or suboptimal surface).
    void reconfigure();

    // Blocks until the GPU has finished everything submitted so far.
    void wait_for_queue_idle();

    // Lets Dawn run due callbacks (device lost) and clean up finished work.
    void process_events();

    // Throws the first error the device reported since it was made (a validation error, a lost
    // device), if any.
    void check() const;

    // Whether the device is gone (lost or destroyed: a driver reset, sleep and resume in the
    // browser), as far as its lost callback has told; runs the due callbacks first. Nothing drawn
    // on it shows any more: only a new context brings the picture back. lost_message() says why.
    bool device_lost();
    std::string lost_message() const;
    // Destroys the device as a driver reset would lose it (the page's test hook). Natively the
    // context must not be released afterwards: this Dawn crashes releasing a surface whose
    // device was destroyed, configured or not.
    void lose_device();

private:
    FrameWindow window_;
    std::shared_ptr<DeviceErrors> errors_;
    // Outlives the instance, which logs into it.
    std::unique_ptr<InstanceLog> instance_log_;
    GpuInstance instance_;
    GpuSurface surface_;
    GpuDevice device_;
    GpuQueue queue_;
    WGPUSurfaceConfiguration surface_config_{};
};
