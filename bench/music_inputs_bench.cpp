// What the music and tracks inputs cost the shipped demo, each against the same work without them
// in the same run, on lavapipe at 630 x 270:
//   - start-up: the scene's renderer built on a fresh kit, and for the scene that lists "music"
//     its analysis started and waited for a second either side of the start (what Engine::create
//     adds), vs the same scene with those inputs taken out of every pass (goal: at most 1.1x);
//   - a frame: recording, submitting and finishing a frame of a phase that reads both textures,
//     their texels written for its time, vs the same frame with the inputs taken out (goal: at
//     most 1.02x).
// Medians of several runs; the machine is shared, so read the ratios, not the milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/music_inputs.h"
#include "engine/render/render_kit.h"
#include "engine/render/renderer.h"
#include "engine/render/show.h"
#include "main/base/logger.h"
#include "main/base/stopwatch.h"
#include "main/music/music_analysis.h"
#include "main/scene/scene.h"
#include "main/store/asset_store.h"

namespace {

constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;
const RenderSize kSize(270);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The scene with the reserved inputs left out of every pass (their shaders then read the dummy).
SceneConfig without_music_inputs(SceneConfig scene) {
    for (PhaseDef& phase : scene.phases) {
        for (PassDef& pass : phase.passes) {
            std::erase_if(pass.inputs, [](const std::string& input) {
                return input == kMusicInputName || input == kTracksInputName;
            });
        }
    }
    return scene;
}

// A renderer of `scene` on its own kit, with the analysis a live start at `start` waits for.
struct Built {
    std::unique_ptr<MusicAnalysis> analysis;
    std::unique_ptr<RenderKit> kit;
    std::unique_ptr<Show> show;
};

Built build(const HeadlessGpu& gpu, const AssetStore& assets, const SceneConfig& scene,
            double start) {
    Built built;
    std::string error;
    built.analysis = start_music_analysis(assets, scene, start, error);
    built.kit = std::make_unique<RenderKit>(RenderDesc{gpu.device(), gpu.queue(), kFormat, kSize});
    built.show = Show::make(*built.kit, assets, scene,
                            RendererBuildOptions{.music_analysis = built.analysis.get()});
    gpu.wait_idle();
    if (built.analysis) built.analysis->wait_around(start);
    return built;
}

double frame_ms(const HeadlessGpu& gpu, Renderer& renderer, WGPUTextureView target, float t) {
    Stopwatch watch;
    GpuCommandEncoder encoder = gpu.create_encoder("Bench Frame");
    renderer.encode_frame(encoder.get(), t, {target, kSize.width(), kSize.height()});
    gpu.submit(std::move(encoder));
    gpu.wait_idle();
    return watch.lap_ms();
}

}  // namespace

int main() {
    install_logger();
    AssetStore assets;
    insert_embedded_assets(assets);
    const SceneConfig with = load_scene(assets);
    const SceneConfig without = without_music_inputs(with);
    const HeadlessGpu gpu;
    constexpr double kStart = 70.0;
    constexpr int kBuilds = 5;

    // Alternating, so both see the same load; the first of each warms the driver's caches.
    std::vector<double> with_ms;
    std::vector<double> without_ms;
    for (int i = 0; i <= kBuilds; ++i) {
        Stopwatch watch;
        build(gpu, assets, without, kStart);
        if (i > 0) without_ms.push_back(watch.lap_ms());
        build(gpu, assets, with, kStart);
        if (i > 0) with_ms.push_back(watch.lap_ms());
    }
    std::printf("start-up (kit, renderer, analysis to +-1 s): without %.1f ms, with the music "
                "%.1f ms = %.3fx (goal <= 1.1x)\n",
                median(without_ms), median(with_ms), median(with_ms) / median(without_ms));

    const Built a = build(gpu, assets, with, kStart);
    const Built b = build(gpu, assets, without, kStart);
    a.analysis->wait_complete();
    const GpuTexture target = gpu.create_texture(kSize.width(), kSize.height(), kFormat);
    const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
    constexpr int kFrames = 41;
    std::vector<double> frames_with;
    std::vector<double> frames_without;
    for (int i = 0; i < kFrames; ++i) {
        // The cubes, which read both textures, a new time each frame.
        const float t = 66.0f + static_cast<float>(i) / 60.0f;
        frames_without.push_back(frame_ms(gpu, b.show->renderer(), view.get(), t));
        frames_with.push_back(frame_ms(gpu, a.show->renderer(), view.get(), t));
    }
    std::printf("a cubes frame at 630 x 270 (median of %d): without %.3f ms, with both textures "
                "%.3f ms = %.3fx (goal <= 1.02x)\n",
                kFrames, median(frames_without), median(frames_with),
                median(frames_with) / median(frames_without));
    return 0;
}
