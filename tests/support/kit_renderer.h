// A render kit and one scene's renderer on it, for tests and benchmarks that draw a scene on a
// headless device: the kit is made first and outlives the renderer. Used like a pointer to the
// renderer. The device, store and scene are borrowed and must outlive it.
#pragma once

#include <memory>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/render_kit.h"
#include "engine/render/renderer.h"

class KitRenderer {
public:
    KitRenderer(const HeadlessGpu& gpu, WGPUTextureFormat format, RenderSize size,
                const AssetStore& assets, const SceneConfig& scene,
                MusicAnalysis* music_analysis = nullptr)
        : kit_(std::make_unique<RenderKit>(RenderDesc{gpu.device(), gpu.queue(), format, size})),
          renderer_(std::make_unique<Renderer>(
              *kit_, assets, scene, RendererBuildOptions{.music_analysis = music_analysis})) {}

    Renderer& operator*() const { return *renderer_; }
    Renderer* operator->() const { return renderer_.get(); }
    RenderKit& kit() const { return *kit_; }

private:
    std::unique_ptr<RenderKit> kit_;
    std::unique_ptr<Renderer> renderer_;
};
