// Engine: everything the demo needs while it runs, built once by Engine::create in a fixed order
// (scene, music, GPU context, then the renderer's objects) and released with the App at exit.
// Every failure while building it is fatal; there is no partial Engine.
//
// Members are declared in creation order so destruction runs in reverse: the renderer's GPU
// objects first, then the GPU context (surface before device), the scene, the player, and last the
// audio output (the player must not outlive its output). Not movable: the renderer keeps a
// reference to the scene. Main thread only; the audio output runs its own thread until it is
// released.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/gpu/gpu_context.h"
#include "engine/render/phase_frame_timer.h"
#include "engine/render/renderer.h"
#include "main/music/music.h"
#include "main/scene/scene.h"

class AssetStore;
struct SDL_Window;

// Wall time of each start-up stage, logged at info level once the Engine is built.
struct StartupTimings {
    double scene_ms = 0.0;
    double music_ms = 0.0;
    double device_ms = 0.0;
    RendererSetupTimings renderer;  // textures, pipelines, text, warm-up recording
    double warm_up_wait_ms = 0.0;   // the GPU finishing the warm-up draws
    double total_ms = 0.0;
};

class Engine {
public:
    static std::unique_ptr<Engine> create(std::shared_ptr<SDL_Window> window,
                                          const AssetStore& assets, std::uint32_t render_height);

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the soundtrack, and with it the demo clock.
    void start_music() { music_player.play(); }
    // Renders and presents one frame at the music's current position.
    void render();
    // Follows the window's new inner size in physical pixels (each clamped to at least 1).
    void resize(std::uint32_t width_px, std::uint32_t height_px);

    AudioOutput audio_output;
    MusicPlayer music_player;
    SceneConfig scene;
    GpuContext gpu;
    Renderer renderer;

private:
    Engine(Soundtrack soundtrack, SceneConfig scene, std::shared_ptr<SDL_Window> window,
           std::uint32_t render_height, const AssetStore& assets, StartupTimings& timings);

    PhaseFrameTimer phase_frame_timer_;
    bool first_frame_presented_ = false;
};
