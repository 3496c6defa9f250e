// A renderer built for authoring mode's reloads: the same constructor the Engine's start-up runs,
// inside the device's error scopes, so a shader that does not compile or a pipeline that does not
// validate becomes a message instead of reaching the fatal uncaptured-error handler.
// Main thread only; the same borrowing rules as Renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/renderer.h"

struct RebuiltRenderer {
    std::unique_ptr<Renderer> renderer;  // null when the build reported an error
    std::string error;                   // the first GPU error's text otherwise
};

RebuiltRenderer rebuild_renderer(WGPUInstance instance, WGPUDevice device, WGPUQueue queue,
                                 WGPUTextureFormat format, std::uint32_t render_width,
                                 std::uint32_t render_height, const AssetStore& assets,
                                 const SceneConfig& scene,
                                 const NamedTargets* kept_buffers = nullptr);
