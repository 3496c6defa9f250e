#include "engine/render/renderer_rebuild.h"

#include "engine/gpu/gpu_error_scope.h"

RebuiltRenderer rebuild_renderer(WGPUInstance instance, WGPUDevice device, WGPUQueue queue,
                                 WGPUTextureFormat format, std::uint32_t render_width,
                                 std::uint32_t render_height, const AssetStore& assets,
                                 const SceneConfig& scene, const NamedTargets* kept_buffers) {
    GpuErrorScope scope(instance, device);
    auto renderer = std::make_unique<Renderer>(device, queue, format, render_width, render_height,
                                               assets, scene, nullptr, kept_buffers);
    if (std::optional<std::string> error = scope.finish()) return {nullptr, std::move(*error)};
    return {std::move(renderer), {}};
}
