/*
 * Makes a Show by moving the scene into the show first and then building the renderer from that
 * stored copy.
 */
#include "engine/render/show.h"

#include <utility>

std::unique_ptr<Show> Show::make(RenderKit& kit, const AssetStore& assets, SceneConfig scene,
                                 const RendererBuildOptions& options) {
    // Plain new, because make_unique cannot reach the private constructor.
    return std::unique_ptr<Show>(new Show(kit, assets, std::move(scene), options));
}

Show::Show(RenderKit& kit, const AssetStore& assets, SceneConfig scene,
           const RendererBuildOptions& options)
    : scene_(std::move(scene)), renderer_(kit, assets, scene_, options) {}
