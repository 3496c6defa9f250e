// The reserved inputs "music" and "tracks" on lavapipe: a probe shader turns what it reads from
// them into pixels, and the frames at one demo time must be the same whichever way the time was
// reached (the analysis started at 0, started later as --start does, moved by a seek) and in the
// export's frame source; an image or a buffer that goes by one of the names wins over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/music_inputs.h"
#include "export/gpu_frame_source.h"
#include "main/music/music_analysis.h"
#include "support/kit_renderer.h"
#include "support/packed_assets.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;
constexpr std::uint32_t kHeight = 27;  // 63 x 27

// Left two thirds: the spectrum row (x spread over the 512 bands), level, smoothed level, onset.
// Right third, top: loudness, beat and bar phase; bottom: the first track's value.
constexpr const char* kProbe = R"(
@group(1) @binding(0) var t_music: texture_2d<f32>;
@group(1) @binding(2) var t_tracks: texture_2d<f32>;
@fragment fn fs_main(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
    let x = u32(pos.x);
    if (x < 42u) {
        return vec4<f32>(textureLoad(t_music, vec2<u32>(x * 12u, 0u), 0).rgb, 1.0);
    }
    if (pos.y < 13.0) {
        return vec4<f32>(textureLoad(t_music, vec2<u32>(0u, 1u), 0).rgb, 1.0);
    }
    return vec4<f32>(textureLoad(t_tracks, vec2<u32>(0u, 0u), 0).r, 0.0, 0.0, 1.0);
}
)";

constexpr const char* kWhite = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 1.0, 1.0, 1.0); }
)";

// The probe, the demo's fonts and its soundtrack.
class Assets {
public:
    Assets() {
        for (const char* name : {"assets/square.otf", "assets/pixelary.ttf", "assets/dark.mp3"}) {
            packed_.add(name, fixture_bytes(fs::path(LUMOX_SOURCE_DIR) / name));
        }
        packed_.add_text("assets/shaders/probe.wgsl", kProbe);
        packed_.add_text("assets/shaders/white.wgsl", kWhite);
    }
    PackedAssets& packed() { return packed_; }
    const AssetStore& store() const { return packed_.store(); }

private:
    PackedAssets packed_;
};

SceneConfig probe_scene(std::vector<PassDef> passes) {
    SceneConfig scene;
    scene.music = "assets/dark.mp3";
    scene.bpm = 120.0f;
    scene.beat_offset = 0.25f;
    TrackDef swell;
    swell.name = "swell";
    swell.keys = {{0.0f, 0.0f, TrackInterpolation::Linear},
                  {200.0f, 1.0f, TrackInterpolation::Smooth}};
    scene.tracks = {swell};
    PhaseDef phase;
    phase.duration = 228.0f;
    phase.passes = std::move(passes);
    scene.phases = {phase};
    return scene;
}

std::unique_ptr<MusicAnalysis> analysis_from(const Assets& assets, double start_seconds) {
    MusicAnalysis::Started started =
        MusicAnalysis::start(*assets.store().read_bytes("assets/dark.mp3"), start_seconds);
    EXPECT_TRUE(started.analysis) << started.error;
    return std::move(started.analysis);
}

// The frame for `t` into a fresh target, read back (BGRA).
std::vector<std::uint8_t> frame_at(const HeadlessGpu& gpu, Renderer& renderer, double t) {
    const RenderSize size = renderer.size();
    const GpuTexture target = gpu.create_texture(size.width(), size.height(), kFormat);
    const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
    GpuCommandEncoder encoder = gpu.create_encoder("Music Probe Frame");
    renderer.encode_frame(encoder.get(), static_cast<float>(t),
                          {view.get(), size.width(), size.height()});
    gpu.submit(std::move(encoder));
    return gpu.read_texture(target.get());
}

TEST(MusicInputs, EveryPathShowsTheSameValuesAtTheSameTime) {
    const Assets assets;
    const SceneConfig scene =
        probe_scene({PassDef{"image", "", "probe.wgsl", {"music", "tracks"}}});
    const HeadlessGpu gpu;
    const RenderSize size(kHeight);

    // As the live demo from the start, with --start 40 and after a seek to 150 s; and the export.
    std::unique_ptr<MusicAnalysis> from_start = analysis_from(assets, 0.0);
    std::unique_ptr<MusicAnalysis> started_later = analysis_from(assets, 40.0);
    std::unique_ptr<MusicAnalysis> sought = analysis_from(assets, 0.0);
    sought->retarget(150.0);
    std::vector<std::unique_ptr<KitRenderer>> live;
    for (MusicAnalysis* analysis : {from_start.get(), started_later.get(), sought.get()}) {
        live.push_back(std::make_unique<KitRenderer>(gpu, kFormat, size, assets.store(), scene,
                                                     analysis));
    }
    GpuFrameSource exported(size, assets.store(), scene);
    std::vector<std::uint8_t> exported_frame(std::size_t{size.width()} * size.height() * 4);

    for (const double t : {41.3, 150.7, 17.05}) {
        SCOPED_TRACE(t);
        const std::vector<std::uint8_t> reference = frame_at(gpu, **live[0], t);
        for (std::size_t i = 1; i < live.size(); ++i) {
            EXPECT_EQ(frame_at(gpu, **live[i], t), reference) << "live path " << i;
        }
        exported.render(0, t);
        exported.read_back(0, exported_frame);
        EXPECT_EQ(exported_frame, reference) << "export";

        // The music is playing at these times: some band is loud, and the track has risen.
        int loudest = 0;
        for (std::uint32_t x = 0; x < 42; ++x) loudest = std::max<int>(loudest, reference[x * 4 + 2]);
        EXPECT_GT(loudest, 100);
        const std::size_t track_texel = (std::size_t{20} * size.width() + 50) * 4;
        EXPECT_GT(reference[track_texel + 2], 0);
    }
}

TEST(MusicInputs, AnImageOrABufferOfTheSameNameWins) {
    const SceneConfig scene = probe_scene({
        PassDef{"buffer", "music", "white.wgsl", {}},
        PassDef{"image", "", "probe.wgsl", {"music", "tracks"}},
    });
    const HeadlessGpu gpu;
    const auto frame_with = [&](bool image_named_tracks) {
        Assets assets;
        if (image_named_tracks) {
            assets.packed().add(
                "assets/textures/tracks",
                fixture_bytes(fs::path(LUMOX_SOURCE_DIR) / "tests/data/images/grey.png"));
        }
        std::unique_ptr<MusicAnalysis> analysis = analysis_from(assets, 0.0);
        const KitRenderer renderer(gpu, kFormat, RenderSize(kHeight), assets.store(), scene,
                                   analysis.get());
        EXPECT_EQ(renderer->named_targets().at("music").get(), renderer->target_view("music"));
        return frame_at(gpu, *renderer, 100.0);
    };
    const std::vector<std::uint8_t> with_image = frame_with(true);
    const std::vector<std::uint8_t> with_track = frame_with(false);
    // The buffer's white where the spectrum would be.
    for (const std::vector<std::uint8_t>* frame : {&with_image, &with_track}) {
        EXPECT_EQ((*frame)[(5 * 63 + 5) * 4 + 0], 255);
        EXPECT_EQ((*frame)[(5 * 63 + 5) * 4 + 1], 255);
        EXPECT_EQ((*frame)[(5 * 63 + 5) * 4 + 2], 255);
    }
    // Where the first track's value shows, the image's texel instead.
    const std::size_t track_texel = (std::size_t{20} * 63 + 50) * 4;
    EXPECT_NE(with_image[track_texel + 2], with_track[track_texel + 2]);
}

}  // namespace
