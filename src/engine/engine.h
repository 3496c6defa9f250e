// Engine: everything the demo needs while it runs, built once by Engine::create in a fixed order
// (scene, music, GPU context, then the renderer's objects) and released with the App at exit.
// Every failure while building it is fatal; there is no partial Engine.
//
// Members are declared in creation order so destruction runs in reverse: GPU objects first,
// then the scene, the player, and last the audio output (the player must not outlive its
// output). Not movable: GPU objects keep pointers into it. Main thread only; the audio output
// runs its own thread until it is released.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/gpu/gpu_context.h"
#include "main/music/music.h"
#include "main/scene/scene.h"

class AssetStore;
struct SDL_Window;

class Engine {
public:
    static std::unique_ptr<Engine> create(std::shared_ptr<SDL_Window> window,
                                          const AssetStore& assets, std::uint32_t render_height,
                                          const MusicOptions& music = {});

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the soundtrack, and with it the demo clock.
    void start_music() { music_player.play(); }
    // Renders and presents one frame at the music's current position.
    void render();
    // Follows the window's new inner size in physical pixels (each clamped to at least 1).
    void resize(std::uint32_t width_px, std::uint32_t height_px);

    // Authoring mode: reads the scene and rebuilds what is drawn from the store's current
    // files; the music, the device and the surface stay. On failure everything stays as it was
    // and the message is returned; frames then carry the error marker until a reload succeeds.
    std::optional<std::string> reload(const AssetStore& assets);
    bool error_pending() const { return error_pending_; }

    AudioOutput audio_output;
    MusicPlayer music_player;
    SceneConfig scene;
    GpuContext gpu;

private:
    Engine(Soundtrack soundtrack, SceneConfig scene, std::shared_ptr<SDL_Window> window,
           std::uint32_t render_height);

    bool first_frame_presented_ = false;
    bool error_pending_ = false;
};
