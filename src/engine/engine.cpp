#include "engine/engine.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "engine/render/frame_clear.h"
#include "main/store/asset_store.h"

std::unique_ptr<Engine> Engine::create(std::shared_ptr<SDL_Window> window,
                                       const AssetStore& assets, std::uint32_t render_height,
                                       const MusicOptions& music) {
    SceneConfig scene = load_scene(assets);
    Soundtrack soundtrack = load_music(assets, scene.music, music);
    std::unique_ptr<Engine> engine(
        new Engine(std::move(soundtrack), std::move(scene), std::move(window), render_height));
    // Before any render-sized target exists, so an oversized --res gets a clear report.
    engine->gpu.check_render_size();
    return engine;
}

Engine::Engine(Soundtrack soundtrack, SceneConfig scene_config, std::shared_ptr<SDL_Window> window,
               std::uint32_t render_height)
    : audio_output(std::move(soundtrack.audio_output)),
      music_player(std::move(soundtrack.music_player)),
      scene(std::move(scene_config)),
      gpu(std::move(window), render_height) {}

void Engine::render() {
    // The clock is read every frame; until phases are drawn, every frame is the black one.
    [[maybe_unused]] const float demo_time = demo_time_seconds(music_player.smooth_position());
    const bool presented = render_clear_frame(gpu);
    if (presented && !first_frame_presented_) {
        first_frame_presented_ = true;
        spdlog::info("First frame presented");
    }
}

std::optional<std::string> Engine::reload(const AssetStore& assets) {
    SceneParseResult loaded = try_load_scene(assets);
    if (!loaded.scene) {
        error_pending_ = true;
        return std::move(loaded.error);
    }
    scene = std::move(*loaded.scene);
    error_pending_ = false;
    return std::nullopt;
}

void Engine::resize(std::uint32_t width_px, std::uint32_t height_px) {
    gpu.resize(width_px, height_px);
}
