// The demo as the page runs it: the browser's WebGPU device (the headless device's set-up, its
// waits paused by Asyncify), the render kit and the show of the compiled-in scene, and where the
// picture goes: either a still (one moment from cleared buffers, read back for the page) or the
// page's canvas, drawn once per animation frame at the time the page's music clock gives.
//
// What a page asks of it is limited to that; the music is the page's (the browser plays it), and
// the music analysis is the program's, handed in when the scene lists the "music" input (without
// it that input reads silence, the golden frames' input). Every failure throws Error with the
// native message. Owns its device and everything made on it; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gpu/frame_target.h"
#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/headless_gpu.h"
#include "engine/gpu/render_size.h"
#include "engine/render/render_kit.h"
#include "engine/render/show.h"
#include "main/scene/scene.h"

class AssetStore;
class MusicAnalysis;

// A still's pixels: rows of RGBA bytes without padding.
struct StillPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

class WebDemo {
public:
    // Where the frames go: an offscreen target at the render size (the still), or the canvas
    // that `canvas_selector` names (a CSS selector).
    struct Output {
        bool still = false;
        std::string canvas_selector;
    };

    // The show of `scene` at `size`, with the files it names from `assets` (borrowed: must
    // outlive the demo) and its "music" input read from `music_analysis` (borrowed likewise;
    // null: silence).
    WebDemo(const AssetStore& assets, SceneConfig scene, RenderSize size, const Output& output,
            MusicAnalysis* music_analysis = nullptr);
    ~WebDemo();
    WebDemo(const WebDemo&) = delete;
    WebDemo& operator=(const WebDemo&) = delete;

    // Until the set-up's uploads and warm-up draws are done on the GPU. The start-up waits for
    // them before the page offers to start; a new demo after a lost device does not, as the
    // music plays on: its first frame queues behind them.
    void wait_idle();

    // The moment `seconds` as from a fresh start (render_still), exactly at the render size,
    // without letterbox; read back through a buffer copy. Still output only.
    StillPicture still(double seconds);

    // Every buffer target back to transparent black: a new start.
    void clear_buffers();
    // One frame of the canvas output at `seconds`, letterboxed into a canvas of that size in
    // device pixels (the surface follows it).
    void frame(double seconds, std::uint32_t canvas_width_px, std::uint32_t canvas_height_px);

    // Whether the browser has taken the device away (sleep and resume, a driver reset, or
    // lose_device): nothing drawn on it shows any more, and only a new demo (a new adapter and
    // device) brings the picture back. Runs the callbacks the browser has settled since the last
    // call, the device's lost callback among them. Its message says why.
    bool device_lost();
    std::string device_lost_message() const;
    // Destroys the device as a driver reset would lose it (the page's test hook).
    void lose_device();

private:
    void configure_surface(std::uint32_t width_px, std::uint32_t height_px);

    // In creation order, so destruction runs in reverse: the device outlives what it made.
    HeadlessGpu gpu_;
    GpuSurface surface_;
    WGPUTextureFormat format_ = WGPUTextureFormat_BGRA8UnormSrgb;
    std::unique_ptr<RenderKit> kit_;
    std::unique_ptr<Show> show_;
    GpuTexture still_target_;
    GpuTextureView still_view_;
    std::uint32_t surface_width_px_ = 0;
    std::uint32_t surface_height_px_ = 0;
};
