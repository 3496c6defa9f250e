// A render kit and one scene's show on it, for tests and benchmarks that draw a scene on a
// headless device: the kit is made first and outlives the show. Used like a pointer to the
// show's renderer. The device and store are borrowed and must outlive it; the scene is copied.
#pragma once

#include <memory>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/render_kit.h"
#include "engine/render/renderer.h"
#include "engine/render/show.h"

class KitRenderer {
public:
    KitRenderer(const HeadlessGpu& gpu, WGPUTextureFormat format, RenderSize size,
                const AssetStore& assets, const SceneConfig& scene,
                MusicAnalysis* music_analysis = nullptr)
        : kit_(std::make_unique<RenderKit>(RenderDesc{gpu.device(), gpu.queue(), format, size})),
          show_(Show::make(*kit_, assets, scene,
                           RendererBuildOptions{.music_analysis = music_analysis})) {}

    Renderer& operator*() const { return show_->renderer(); }
    Renderer* operator->() const { return &show_->renderer(); }
    RenderKit& kit() const { return *kit_; }

private:
    std::unique_ptr<RenderKit> kit_;
    std::unique_ptr<Show> show_;
};
