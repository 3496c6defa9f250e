// The two reserved pass inputs that carry the music and the scene's tracks to the shaders, as
// textures the renderer rewrites before every frame with a phase:
//   "music":  512 x 2 rgba16float, "Music Texture": the analysis at the frame's demo time
//             (music_texels.h gives the texel layout), with the beat and bar phase from the
//             scene's tempo;
//   "tracks": one rgba16float texel per track, "Tracks Texture" (tracks.h).
// A scene gets only the ones its passes name, and a buffer or an image of the same name wins
// (the renderer enters these into its named-target table only where the name is free). Both
// are pure functions of the demo time: the live window, a seek and the export show the same
// values at the same time.
//
// The analysis is borrowed and must outlive this; a frame whose time it has not analysed yet
// waits for it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/render/pass_contract.h"
#include "main/scene/scene.h"

class AssetStore;
class MusicAnalysis;

inline constexpr std::string_view kMusicInputName = "music";
inline constexpr std::string_view kTracksInputName = "tracks";

// Whether any pass of the scene lists an input of this name.
bool scene_lists_input(const SceneConfig& scene, std::string_view name);

// The analysis of the scene's music, its worker starting around `start_seconds`, when its passes
// list the "music" input; else none, and none when the music file is missing (the music's own
// loading reports that). `error` receives why music that is there cannot be analysed.
std::unique_ptr<MusicAnalysis> start_music_analysis(const AssetStore& assets,
                                                    const SceneConfig& scene, double start_seconds,
                                                    std::string& error);

class MusicInputs {
public:
    // Textures for what `scene` lists; `analysis` is needed (not null) when it lists "music".
    MusicInputs(WGPUDevice device, const SceneConfig& scene, MusicAnalysis* analysis);

    // Null when the scene does not list that input.
    WGPUTextureView music_view() const { return music_.view.get(); }
    WGPUTextureView tracks_view() const { return tracks_.view.get(); }
    bool any() const { return music_.view || tracks_.view; }

    // Writes both textures' texels for `demo_time` through `queue` (they land before the next
    // submission).
    void write(WGPUQueue queue, float demo_time);

private:
    const SceneConfig& scene_;
    MusicAnalysis* analysis_;
    RenderTarget music_;   // empty when the scene does not list "music"
    RenderTarget tracks_;  // likewise "tracks"
    std::vector<std::uint16_t> music_texels_;
    std::vector<std::uint16_t> tracks_texels_;
};
