/*
 * Builds and refreshes the textures behind the "music" and "tracks" pass inputs.
 * start_music_analysis first scans the scene's passes, so an analysis is made only when some pass
 * samples the music. MusicInputs then creates a texture only for each input the scene names, sized
 * with a matching CPU-side half-float buffer. write refills those buffers for a demo time and
 * uploads them. Whether a texture exists is the only flag write checks, so the constructor's
 * choices decide what write does.
 */
#include "engine/render/music_inputs.h"

#include <optional>
#include <span>

#include <fmt/format.h>

#include "engine/render/pass_contract.h"
#include "engine/timeline/tracks.h"
#include "main/music/music_analysis.h"
#include "main/music/music_texels.h"
#include "main/store/asset_store.h"

namespace {

// Four 16-bit halves make one rgba16float texel, 8 bytes; write_whole_texture multiplies this by
// the width, so a texture 512 wide gets 4096 bytes per row.
constexpr std::uint32_t kHalfTexelBytes = 4 * sizeof(std::uint16_t);

// Filterable in core WebGPU, so it fits the pass's texture layout like any image.
RenderTarget create_input_texture(WGPUDevice device, std::uint32_t width, std::uint32_t height,
                                  std::string_view label) {
    // CopyDst lets write_texels upload into it and TextureBinding lets a pass sample it; there is
    // no render-attachment usage because nothing draws into it.
    return create_texture_and_view(device, {width, height, WGPUTextureFormat_RGBA16Float},
                                   WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst,
                                   label);
}

void write_texels(WGPUQueue queue, WGPUTexture texture, std::span<const std::uint16_t> texels) {
    write_whole_texture(queue, texture, std::as_bytes(texels), kHalfTexelBytes);
}

}  // namespace

// Returns at the first match. A scene with no phases, or passes with no inputs, gives false.
bool scene_lists_input(const SceneConfig& scene, std::string_view name) {
    for (const PhaseDef& phase : scene.phases) {
        for (const PassDef& pass : phase.passes) {
            for (const std::string& input : pass.inputs) {
                if (input == name) return true;
            }
        }
    }
    return false;
}

std::unique_ptr<MusicAnalysis> start_music_analysis(const AssetStore& assets,
                                                    const SceneConfig& scene, double start_seconds,
                                                    std::string& error) {
    // Checked before reading the file, so a scene that never samples the music does not load or
    // analyse it.
    if (!scene_lists_input(scene, kMusicInputName)) return nullptr;
    std::optional<std::vector<std::uint8_t>> bytes = assets.read_bytes(scene.music);
    // A missing file returns null and leaves `error` untouched.
    if (!bytes) return nullptr;
    MusicAnalysis::Started started = MusicAnalysis::start(std::move(*bytes), start_seconds);
    // On a failed start the message goes into `error`, and the null analysis is still returned
    // below.
    if (!started.analysis) {
        error = fmt::format("Cannot analyse the music {}: {}", scene.music, started.error);
    }
    return std::move(started.analysis);
}

MusicInputs::MusicInputs(WGPUDevice device, const SceneConfig& scene, MusicAnalysis* analysis)
    : scene_(scene), analysis_(analysis) {
    // Both conditions are needed: a null analysis leaves music_ empty even when "music" is listed,
    // so write never reaches *analysis_ without an analysis.
    if (analysis_ != nullptr && scene_lists_input(scene, kMusicInputName)) {
        music_ = create_input_texture(device, kMusicTextureWidth, kMusicTextureHeight,
                                      "Music Texture");
        music_texels_.resize(kMusicTexelHalves);
    }
    if (scene_lists_input(scene, kTracksInputName)) {
        const auto width = static_cast<std::uint32_t>(tracks_texture_width(scene.tracks.size()));
        tracks_ = create_input_texture(device, width, 1, "Tracks Texture");
        // The CPU buffer holds width texels of kTracksTexelChannels halves each, the width coming
        // from the number of tracks.
        tracks_texels_.resize(std::size_t{width} * kTracksTexelChannels);
    }
}

void MusicInputs::write(WGPUQueue queue, float demo_time) {
    // music_.texture is set only when the constructor also had a non-null analysis_.
    if (music_.texture) {
        fill_music_texels(*analysis_, Tempo{scene_.bpm, scene_.beat_offset}, demo_time,
                          std::span<std::uint16_t, kMusicTexelHalves>(music_texels_));
        // The upload follows the fill, so the texture holds this demo_time's values.
        write_texels(queue, music_.texture.get(), music_texels_);
    }
    if (tracks_.texture) {
        fill_tracks_texels(scene_.tracks, demo_time, tracks_texels_);
        write_texels(queue, tracks_.texture.get(), tracks_texels_);
    }
}
