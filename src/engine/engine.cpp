#include "engine/engine.h"

#include <chrono>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/gpu/surface_texture.h"
#include "engine/render/music_inputs.h"
#include "engine/render/renderer_rebuild.h"
#include "engine/text/fonts.h"
#include "engine/textures/load_textures.h"
#include "main/base/stopwatch.h"
#include "main/base/content_error.h"
#include "main/base/error.h"
#include "main/store/asset_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `make` and adds its wall time to `ms`. The result is returned as the prvalue `make`
// yields, so it also works for members that cannot be moved (the GPU context, the renderer).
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

std::unique_ptr<Engine> Engine::create(std::shared_ptr<SDL_Window> window,
                                       const AssetStore& assets, RenderSize render_size,
                                       const MusicOptions& music) {
    const auto start = Clock::now();
    StartupTimings timings;
    // 1. The scene.
    SceneConfig scene = timed(timings.scene_ms, [&] { return load_scene(assets); });
    // The images' CPU work, overlapping steps 2 and 3; a bad image name is still reported at
    // their own step.
    PreparedTextures images =
        timed(timings.images_start_ms, [&] { return PreparedTextures(assets); });
    // 2. The audio output and the paused player.
    Soundtrack soundtrack =
        timed(timings.music_ms, [&] { return load_music(assets, scene.music, music); });
    // 3 to 15: the GPU context, the kit's shared objects, then the scene's renderer (see the
    // constructor).
    const double start_seconds =
        static_cast<double>(music.start.seconds) + music.start.nanoseconds / 1e9;
    std::unique_ptr<Engine> engine(new Engine(std::move(soundtrack), std::move(scene),
                                              start_seconds, std::move(window), render_size,
                                              assets, images, timings));
    // The warm-up draws are compiled while the GPU runs them; wait, so the first frame does not.
    const auto wait_start = Clock::now();
    engine->gpu.wait_for_queue_idle();
    engine->gpu.check();
    timings.warm_up_wait_ms = ms_since(wait_start);
    // The first frames must not wait for the analysis of their time.
    if (engine->music_analysis) {
        const auto analysis_start = Clock::now();
        engine->music_analysis->wait_around(start_seconds);
        spdlog::info("Music analysis ready around {:.1f} s (waited {:.1f} ms)", start_seconds,
                     ms_since(analysis_start));
    }
    // 16: everything not kept was released with the constructors' locals.
    timings.total_ms = ms_since(start);
    log_startup(timings);
    return engine;
}

Engine::Engine(Soundtrack soundtrack, SceneConfig scene_config, double start_seconds,
               std::shared_ptr<SDL_Window> window, RenderSize render_size,
               const AssetStore& assets, PreparedTextures& images, StartupTimings& timings)
    : audio_output(std::move(soundtrack.audio_output)),
      music_player(std::move(soundtrack.music_player)),
      scene(std::move(scene_config)),
      gpu(timed(timings.device_ms, [&] { return GpuContext(std::move(window)); })),
      // The render size is checked first of all, before any render-sized target exists.
      kit(timed(timings.kit_ms,
                [&] {
                    return RenderKit(RenderDesc{gpu.device(), gpu.queue(),
                                                gpu.surface_config().format, render_size});
                })),
      // After the device: its making is the start-up's busiest stretch of CPU, which the
      // analysis's worker would only slow down.
      music_analysis(start_analysis_or_throw(assets, scene, start_seconds)),
      renderer(std::make_unique<Renderer>(
          kit, assets, scene,
          RendererBuildOptions{.timings = &timings.renderer,
                               .prepared_images = &images,
                               .music_analysis = music_analysis.get()})) {
    gpu.check();
}

void Engine::render() {
    // The continuous form of the music clock: the burst-stepped position would repeat a time
    // over several frames and then jump.
    const float demo_time = demo_time_seconds(music_player.smooth_position());
    render_frame(demo_time, nullptr);
}

std::optional<std::string> Engine::render_authoring(const AuthoringFrame& frame) {
    try {
        render_frame(static_cast<float>(frame.demo_time_seconds), &frame);
        return std::nullopt;
    } catch (const ContentError& error) {
        // The frame's commands were never submitted; without the overlays the next one draws.
        renderer->drop_overlays();
        error_ = error.what();
        return error.what();
    }
}

std::optional<std::string> Engine::enable_authoring_overlay(const AssetStore& assets) {
    try {
        authoring_overlay_.emplace(gpu.device(), gpu.surface_config().format, load_fonts(assets));
        return std::nullopt;
    } catch (const ContentError& error) {
        return fmt::format("The authoring overlay is off: {}", error.what());
    }
}

void Engine::render_frame(float demo_time, const AuthoringFrame* authoring) {
    const auto frame_start = Clock::now();

    GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu.device(), nullptr)};
    const FramePlan plan = renderer->encode_offscreen(encoder.get(), demo_time);
    phase_frame_timer_.frame_started(
        frame_start, plan.active ? std::optional(plan.active->index) : std::nullopt);
    const WGPUSurfaceConfiguration& config = gpu.surface_config();
    renderer->write_copy_uniforms(plan, config.width, config.height);

    // Only now, with the offscreen work recorded, is the window's texture taken.
    auto frame = acquire_surface_texture(gpu);
    if (!frame) return;
    renderer->encode_final_pass(encoder.get(), plan, frame->view.get());
    if (error_) {
        if (!error_marker_) error_marker_.emplace(gpu.device(), config.format);
        error_marker_->encode(encoder.get(), frame->view.get(), config.width, config.height);
    }
    if (authoring != nullptr && authoring_overlay_) {
        const OverlayContent content{error_ ? std::string_view(*error_) : std::string_view(),
                                     authoring->hud};
        authoring_overlay_->encode(gpu.device(), gpu.queue(), encoder.get(), frame->view.get(),
                                   config.width, config.height, content);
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
    if (everything) kit.cache().forget_content();
    if (!music_analysis) {
        // The first scene to show the music brings its analysis, from where the music is.
        std::string error;
        music_analysis = start_music_analysis(
            assets, *loaded.scene, demo_time_seconds(music_player.smooth_position()), error);
        if (!error.empty()) {
            error_ = error;
            return error;
        }
    }
    // The renderer reads the scene where it lies, so the new scene goes in place while its
    // renderer is built, and the old one comes back if that fails.
    SceneConfig previous = std::exchange(scene, std::move(*loaded.scene));
    RebuiltRenderer rebuilt =
        rebuild_renderer(gpu.instance(), kit, assets, scene, music_analysis.get());
    if (!rebuilt.renderer) {
        scene = std::move(previous);
        error_ = rebuilt.error;
        return std::move(rebuilt.error);
    }
    renderer = std::move(rebuilt.renderer);
    kit.cache().drop_unused();
    // As at start-up: the warm-up draws finish before the first frame needs them.
    gpu.wait_for_queue_idle();
    error_.reset();
    return std::nullopt;
}

void Engine::seek(PlaybackPosition target) {
    music_player.seek(target);
    if (music_analysis) {
        music_analysis->retarget(static_cast<double>(target.seconds) + target.nanoseconds / 1e9);
    }
}

void Engine::resize(std::uint32_t width_px, std::uint32_t height_px) {
    gpu.resize(width_px, height_px);
}
