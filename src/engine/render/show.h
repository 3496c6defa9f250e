// Show: one scene's worth of drawing. It owns its SceneConfig and the Renderer made from it (with
// the renderer's phases, music inputs and copy of the overlays), built on a RenderKit that
// outlives it. Show::make is the one place a Renderer is made: the Engine's start-up and its
// authoring reloads (rebuild_show in renderer_rebuild.h, inside the device's error scopes), the
// export's frame source, the benchmarks and the tests all come through it. Because the show
// holds its own scene, a reload builds a whole new show beside the old one and swaps one
// pointer; a failed build leaves the old show untouched, with nothing to put back.
//
// Not movable: the renderer refers to the show's scene. Failures throw (Error; ContentError for
// what an author can mend); GPU errors go to the device's error record. Main thread only.
#pragma once

#include <memory>

#include "engine/render/renderer.h"
#include "main/scene/scene.h"

class AssetStore;
class RenderKit;

class Show {
public:
    // Builds the scene's renderer on `kit` from `assets`; `options` as for the renderer (the
    // music analysis it names must outlive the show).
    static std::unique_ptr<Show> make(RenderKit& kit, const AssetStore& assets, SceneConfig scene,
                                      const RendererBuildOptions& options = {});

    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    const SceneConfig& scene() const { return scene_; }
    Renderer& renderer() { return renderer_; }
    const Renderer& renderer() const { return renderer_; }

private:
    Show(RenderKit& kit, const AssetStore& assets, SceneConfig scene,
         const RendererBuildOptions& options);

    SceneConfig scene_;  // first: the renderer reads it for as long as it lives
    Renderer renderer_;
};
