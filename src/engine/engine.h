// src/engine, the engine layer: gpu (Dawn declarations, owners, device, surface, render size,
// render passes, named targets), timeline (pure functions of demo time), textures, text, render
// (the render kit with its content cache, the show: one scene's renderer, the frame) and the
// Engine below.
// Layer: may include the floor (src/main/base, store, scene, music) and itself, never src/export
// or the shell. Inside: gpu and timeline stand on the floor alone, textures and text on gpu,
// render on all four, and the Engine on everything.
//
// Engine: everything the demo needs while it runs, built once by Engine::create in a fixed order
// (scene, music, GPU context, the render kit, the music analysis, then the show) and released
// with the App at exit. A facade: its parts are private, and the shell works through the
// operations below.
// - The DemoClock owns the music output (natively the audio output and the music player, in the
//   browser the page's Web Audio clock) and derives the demo time; every
//   frame takes its time from it, and play, pause, seek and the loop act on it.
// - The Show is one scene's worth of drawing (its SceneConfig, renderer, music inputs, overlays);
//   an authoring reload builds a new one on the same kit and swaps the pointer.
// The images' reading and decoding needs none of the others, so worker threads start it right
// after the scene and it runs while the music and the device are made; the show's renderer then
// waits for each image at its own step and uploads it. The music analysis, for a scene that lists
// the "music" input, starts once the device is made (the busiest stretch of the start-up's CPU is
// over then), and create() returns once it covers a second either side of the start time.
// Every failure while building it throws Error, releasing what was built so far; there is no
// partial Engine. Authoring mode's reloads report theirs instead and keep what they had; its
// frames then draw the message into the window (AuthoringOverlay, with the HUD), never into the
// offscreen targets.
//
// The window it draws into is a FrameWindow: the SDL window natively, the page's canvas in the
// browser (window_surface.h holds what differs). A host that can lose its device and go on (the
// browser's page) asks device_lost() before each frame and rebuild_device() after a loss: a new
// GPU context, kit and show on the same window, while the clock and the music analysis go on.
//
// Members are declared in creation order so destruction runs in reverse: the show's GPU objects
// first, then the music analysis it reads, the kit, the GPU context (surface before device), the
// kept images, the clock (the player before the output), and last the window. Not movable: the show borrows the kit. Main
// thread only; the audio output runs its own thread until it is released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/gpu/frame_window.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/render_size.h"
#include "engine/render/authoring_overlay.h"
#include "engine/render/error_marker.h"
#include "engine/render/phase_frame_timer.h"
#include "engine/render/render_kit.h"
#include "engine/render/renderer.h"
#include "engine/render/show.h"
#include "main/music/demo_clock.h"
#include "main/music/music.h"
#include "main/music/music_analysis.h"
#include "main/scene/scene.h"

class AssetStore;
class PreparedTextures;

// What authoring mode's frame shows besides the demo: the demo time it draws (from tick()) and
// the HUD's lines (empty: hidden).
struct AuthoringFrame {
    DemoTime time;
    std::span<const std::string> hud;
};

// Wall time of each start-up stage, logged at info level once the Engine is built. The log's
// textures figure is the main thread's share of the images: starting their workers plus the
// renderer's textures stage (what the workers had not finished by then, and the uploads).
struct StartupTimings {
    double scene_ms = 0.0;
    double images_start_ms = 0.0;  // listing the images and starting their workers
    double music_ms = 0.0;
    double device_ms = 0.0;
    double kit_ms = 0.0;            // samplers, dummy texture, layouts
    RendererSetupTimings renderer;  // textures, pipelines, text, warm-up recording
    double warm_up_wait_ms = 0.0;   // the GPU finishing the warm-up draws
    double total_ms = 0.0;
};

// Told the name of each start-up stage as it ends: "scene", "images", "pipelines", "fonts",
// "analysis" (the page's progress bar follows them).
using StageDone = std::function<void(std::string_view stage)>;

// What a host asks of the Engine beyond the demo; the defaults are the native program's.
struct HostOptions {
    StageDone stage_done = {};  // may be empty
    // Keeps the decoded images (their CPU-side mip chains, about 32 MB for the demo) for the
    // Engine's life, so rebuild_device only uploads them again: the browser's page, whose
    // device can be lost while it plays on.
    bool keep_images = false;
};

class Engine {
public:
    static std::unique_ptr<Engine> create(FrameWindow window, const AssetStore& assets,
                                          RenderSize render_size, const MusicOptions& music = {},
                                          const HostOptions& host = {});

    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The clock. start_music starts the soundtrack, and with it the demo time.
    void start_music() { clock_.play(); }
    void set_paused(bool paused);
    bool paused() const { return clock_.paused(); }
    // Moves the music, and with it the demo time, to `target`; the music analysis (when the
    // scene has one) works from there next.
    void seek(DemoTime target);
    // Keeps the demo time inside `region` (authoring's loop), or lets it run on.
    void set_loop(std::optional<LoopRegion> region) { clock_.set_loop(region); }
    bool looping() const { return clock_.loop().has_value(); }
    // The demo time a frame would draw now (no loop seek is asked for).
    DemoTime now() { return clock_.now(); }
    // The demo time the next frame draws; at the loop's end the music is sent back to its start.
    DemoTime tick();

    // The scene the show draws (phases, tempo, tracks for the authoring read-outs).
    const SceneConfig& scene() const { return show_->scene(); }

    // Renders and presents one frame at the clock's time, which it returns. A problem with the
    // content found while preparing it (an overlay the text renderer cannot draw) throws, as a
    // device error does.
    DemoTime render();
    // Every buffer target back to what a new texture holds: the next frame starts over as from a
    // fresh start (the page's start after a stop).
    void clear_buffers();
    // Authoring mode's frame, at `frame.time`: a problem with the content instead drops the
    // overlays (the rest of the picture goes on), sets the error marker and is returned for the
    // author. With the authoring overlay enabled, the pending error's message and the HUD are
    // drawn into the window.
    std::optional<std::string> render_authoring(const AuthoringFrame& frame);
    // Authoring mode: makes the overlay that draws errors and the HUD, with the demo's font from
    // the store; a font that does not load is returned and the session goes on without it.
    std::optional<std::string> enable_authoring_overlay(const AssetStore& assets);
    // The main thread's time for the last frame, from its start to its submission.
    double last_frame_cpu_ms() const { return last_frame_cpu_ms_; }
    // Follows the window's new inner size in physical pixels (each clamped to at least 1).
    void resize(std::uint32_t width_px, std::uint32_t height_px);
    // Blocks until the GPU has finished everything submitted so far (benchmarks).
    void wait_for_gpu();

    // Whether the device is gone (GpuContext::device_lost); lost_message() says why.
    bool device_lost() { return gpu_->device_lost(); }
    std::string lost_message() const { return gpu_->lost_message(); }
    // Destroys the device as a driver reset would lose it (the page's test hook).
    void lose_device() { gpu_->lose_device(); }
    // After a lost device: a new GPU context on the same window, with a new kit and a new show of
    // the same scene, its buffers cleared; the clock and the music analysis go on. The images
    // come from those kept (HostOptions::keep_images), else from `assets` again. Throws Error
    // when the new device or the show cannot be made; the Engine then has no GPU part left and
    // must not draw.
    void rebuild_device(const AssetStore& assets);

    // The soundtrack's analysis, for a scene whose passes list the "music" input; null
    // otherwise. The page works it ahead after each frame, and its tests read it.
    MusicAnalysis* music_analysis() { return music_analysis_.get(); }

    // Authoring mode: reads the scene and builds a new show from the store's current files; the
    // music, the device, the surface and the kit stay, and the kit's cache serves everything
    // whose content did not change (images, fonts, pipelines, buffers with their pictures).
    // `everything` forgets the cached content first, so all of it is made again from the files
    // (the buffers keep their pictures). On failure everything stays as it was and the message is
    // returned; frames then carry the error marker until a reload succeeds.
    std::optional<std::string> reload(const AssetStore& assets, bool everything = false);
    bool error_pending() const { return error_.has_value(); }
    // The message of the failure that the error marker stands for.
    const std::optional<std::string>& pending_error() const { return error_; }

private:
    Engine(FrameWindow window, DemoClock clock);

    void render_frame(DemoTime time, const AuthoringFrame* authoring);

    FrameWindow window_;
    DemoClock clock_;
    // With HostOptions::keep_images: every decoded image, taken again by rebuild_device.
    std::unique_ptr<PreparedTextures> kept_images_;
    std::unique_ptr<GpuContext> gpu_;
    std::unique_ptr<RenderKit> kit_;
    // The soundtrack analysed ahead, for a scene whose passes list the "music" input; made at
    // start-up, or at the first reload whose scene lists it. Null otherwise.
    std::unique_ptr<MusicAnalysis> music_analysis_;
    // Replaced whole by an authoring reload (built on the same kit); never null once built.
    std::unique_ptr<Show> show_;

    PhaseFrameTimer phase_frame_timer_;
    bool first_frame_presented_ = false;
    double last_frame_cpu_ms_ = 0.0;
    std::optional<std::string> error_;
    std::optional<ErrorMarker> error_marker_;  // made at the first error
    std::optional<AuthoringOverlay> authoring_overlay_;
};
