#include "engine/engine.h"

#include <chrono>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/gpu/surface_texture.h"
#include "engine/render/music_inputs.h"
#include "engine/render/renderer_rebuild.h"
#include "engine/render/still_frame.h"
#include "engine/text/fonts.h"
#include "engine/textures/load_textures.h"
#include "main/base/stopwatch.h"
#include "main/base/content_error.h"
#include "main/base/error.h"
#include "main/store/asset_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `make` and adds its wall time to `ms`, returning what `make` returns.
template <class Make>
std::invoke_result_t<Make> timed(double& ms, Make&& make) {
    struct AddsElapsed {
        double& ms;
        Clock::time_point start = Clock::now();
        ~AddsElapsed() { ms += ms_since(start); }
    } adds_elapsed{ms};
    return make();
}

std::unique_ptr<MusicAnalysis> start_analysis_or_throw(const AssetStore& assets,
                                                       const SceneConfig& scene,
                                                       double start_seconds) {
    std::string error;
    std::unique_ptr<MusicAnalysis> analysis =
        start_music_analysis(assets, scene, start_seconds, error);
    if (!error.empty()) throw Error(error);
    return analysis;
}

void log_startup(const StartupTimings& t) {
    spdlog::info(
        "Start-up: scene {:.1f} ms, music {:.1f} ms, device {:.1f} ms, textures {:.1f} ms, "
        "pipelines {:.1f} ms, text {:.1f} ms, warm-up {:.1f} ms, total {:.1f} ms",
        t.scene_ms, t.music_ms, t.device_ms,
        t.images_start_ms + t.kit_ms + t.renderer.textures_ms,
        t.renderer.pipelines_ms,
        t.renderer.text_ms, t.renderer.warm_up_ms + t.warm_up_wait_ms, t.total_ms);
}

}  // namespace

std::unique_ptr<Engine> Engine::create(FrameWindow window, const AssetStore& assets,
                                       RenderSize render_size, const MusicOptions& music,
                                       const HostOptions& host) {
    const auto start = Clock::now();
    const auto done = [&](std::string_view stage) {
        if (host.stage_done) host.stage_done(stage);
    };
    StartupTimings timings;
    // 1. The scene.
    SceneConfig scene = timed(timings.scene_ms, [&] { return load_scene(assets); });
    done("scene");
    // The images' CPU work, overlapping steps 2 and 3; a bad image name is still reported at
    // their own step.
    auto images = timed(timings.images_start_ms,
                        [&] { return std::make_unique<PreparedTextures>(assets); });
    if (host.keep_images) images->keep_images();
    // 2. The audio output and the paused player: the clock.
    std::unique_ptr<Engine> engine(new Engine(window, timed(timings.music_ms, [&] {
        return DemoClock::open(assets, scene.music, music);
    })));
    // 3. The GPU context.
    engine->gpu_ =
        timed(timings.device_ms, [&] { return std::make_unique<GpuContext>(std::move(window)); });
    const GpuContext& gpu = *engine->gpu_;
    // 4 to 10: the kit's shared objects. The render size is checked first of all, before any
    // render-sized target exists.
    engine->kit_ = timed(timings.kit_ms, [&] {
        return std::make_unique<RenderKit>(RenderDesc{gpu.device(), gpu.queue(),
                                                      gpu.surface_config().format, render_size});
    });
    // After the device: its making is the start-up's busiest stretch of CPU, which the
    // analysis's worker would only slow down.
    const double start_seconds =
        static_cast<double>(music.start.seconds) + music.start.nanoseconds / 1e9;
    engine->music_analysis_ = start_analysis_or_throw(assets, scene, start_seconds);
    // 11 to 15: the scene's show, on the kit.
    // Inside the device's error scopes, so a shader that does not compile names its file.
    engine->show_ =
        build_show(gpu.instance(), *engine->kit_, assets, std::move(scene),
                   RendererBuildOptions{.timings = &timings.renderer,
                                        .prepared_images = images.get(),
                                        .music_analysis = engine->music_analysis_.get(),
                                        .stage_done = host.stage_done});
    if (host.keep_images) engine->kept_images_ = std::move(images);
    engine->gpu_->check();
    // The warm-up draws are compiled while the GPU runs them; wait, so the first frame does not.
    const auto wait_start = Clock::now();
    engine->gpu_->wait_for_queue_idle();
    engine->gpu_->check();
    timings.warm_up_wait_ms = ms_since(wait_start);
    // The first frames must not wait for the analysis of their time.
    if (engine->music_analysis_) {
        const auto analysis_start = Clock::now();
        engine->music_analysis_->wait_around(start_seconds);
        spdlog::info("Music analysis ready around {:.1f} s (waited {:.1f} ms)", start_seconds,
                     ms_since(analysis_start));
    }
    done("analysis");
    // 16: everything not kept was released with the steps' locals.
    timings.total_ms = ms_since(start);
    log_startup(timings);
    return engine;
}

Engine::Engine(FrameWindow window, DemoClock clock)
    : window_(std::move(window)), clock_(std::move(clock)) {}

// Out of line, where Show and the rest are complete.
Engine::~Engine() = default;

void Engine::set_paused(bool paused) {
    if (paused) {
        clock_.pause();
    } else {
        clock_.play();
    }
}

void Engine::seek(DemoTime target) {
    clock_.seek(target);
    if (music_analysis_) music_analysis_->retarget(target.seconds);
}

DemoTime Engine::tick() {
    const DemoClock::Reading reading = clock_.tick();
    if (reading.seek_to && music_analysis_) music_analysis_->retarget(reading.seek_to->seconds);
    return reading.shown;
}

DemoTime Engine::render() {
    const DemoTime time = tick();
    render_frame(time, nullptr);
    return time;
}

void Engine::clear_buffers() {
    clear_buffer_targets(gpu_->device(), gpu_->queue(), show_->renderer(), show_->scene());
    gpu_->check();
}

std::optional<std::string> Engine::render_authoring(const AuthoringFrame& frame) {
    try {
        render_frame(frame.time, &frame);
        return std::nullopt;
    } catch (const ContentError& error) {
        // The frame's commands were never submitted; without the overlays the next one draws.
        show_->renderer().drop_overlays();
        error_ = error.what();
        return error.what();
    }
}

std::optional<std::string> Engine::enable_authoring_overlay(const AssetStore& assets) {
    try {
        authoring_overlay_.emplace(gpu_->device(), gpu_->surface_config().format,
                                   load_fonts(assets));
        return std::nullopt;
    } catch (const ContentError& error) {
        return fmt::format("The authoring overlay is off: {}", error.what());
    }
}

void Engine::render_frame(DemoTime time, const AuthoringFrame* authoring) {
    const auto frame_start = Clock::now();
    GpuContext& gpu = *gpu_;
    Renderer& renderer = show_->renderer();

    GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu.device(), nullptr)};
    const FramePlan plan = renderer.encode_offscreen(encoder.get(), time.frame_seconds());
    phase_frame_timer_.frame_started(
        frame_start, plan.active ? std::optional(plan.active->index) : std::nullopt);
    const WGPUSurfaceConfiguration& config = gpu.surface_config();
    FrameTarget window{nullptr, config.width, config.height};
    renderer.write_copy_uniforms(plan, window);

    // Only now, with the offscreen work recorded, is the window's texture taken.
    auto frame = acquire_surface_texture(gpu);
    if (!frame) return;
    window.view = frame->view.get();
    renderer.encode_final_pass(encoder.get(), plan, window.view);
    if (error_) {
        if (!error_marker_) error_marker_.emplace(gpu.device(), config.format);
        error_marker_->encode(encoder.get(), window);
    }
    if (authoring != nullptr && authoring_overlay_) {
        const OverlayContent content{error_ ? std::string_view(*error_) : std::string_view(),
                                     authoring->hud};
        authoring_overlay_->encode({gpu.device(), gpu.queue(), encoder.get(), window}, content);
    }

    const GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder.get(), nullptr)};
    const WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(gpu.queue(), 1, &raw);
    last_frame_cpu_ms_ = ms_since(frame_start);
    present_surface_texture(gpu, std::move(*frame));
    gpu.check();

    if (!first_frame_presented_) {
        first_frame_presented_ = true;
        spdlog::info("First frame presented");
    }
}

std::optional<std::string> Engine::reload(const AssetStore& assets, bool everything) {
    SceneParseResult loaded = try_load_scene(assets);
    if (!loaded.scene) {
        error_ = loaded.error;
        return std::move(loaded.error);
    }
    if (everything) kit_->cache().forget_content();
    if (!music_analysis_) {
        // The first scene to show the music brings its analysis, from where the music is.
        std::string error;
        music_analysis_ =
            start_music_analysis(assets, *loaded.scene, clock_.now().seconds, error);
        if (!error.empty()) {
            error_ = error;
            return error;
        }
    }
    // A whole new show beside the old one, which stays as it is if this one fails.
    RebuiltShow rebuilt = rebuild_show(gpu_->instance(), *kit_, assets, std::move(*loaded.scene),
                                       music_analysis_.get());
    if (!rebuilt.show) {
        error_ = rebuilt.error;
        return std::move(rebuilt.error);
    }
    show_ = std::move(rebuilt.show);
    kit_->cache().drop_unused();
    // As at start-up: the warm-up draws finish before the first frame needs them.
    gpu_->wait_for_queue_idle();
    error_.reset();
    return std::nullopt;
}

void Engine::resize(std::uint32_t width_px, std::uint32_t height_px) {
    gpu_->resize(width_px, height_px);
}

void Engine::wait_for_gpu() { gpu_->wait_for_queue_idle(); }

void Engine::rebuild_device(const AssetStore& assets) {
    SceneConfig scene = show_->scene();
    const RenderSize size = kit_->size();
    // What lived on the old device goes first, in reverse order of making, the surface
    // unconfigured before its device.
    authoring_overlay_.reset();
    error_marker_.reset();
    show_.reset();
    kit_.reset();
    gpu_.reset();
    gpu_ = std::make_unique<GpuContext>(window_);
    kit_ = std::make_unique<RenderKit>(
        RenderDesc{gpu_->device(), gpu_->queue(), gpu_->surface_config().format, size});
    show_ = build_show(gpu_->instance(), *kit_, assets, std::move(scene),
                       RendererBuildOptions{.prepared_images = kept_images_.get(),
                                            .music_analysis = music_analysis_.get()});
    gpu_->check();
    clear_buffers();
}
