#include "main/shell/web/page_still.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/render_kit.h"
#include "engine/render/renderer_rebuild.h"
#include "engine/render/still_frame.h"
#include "main/base/error.h"
#include "main/scene/scene.h"
#include "main/shell/web/page_calls.h"

namespace {

// The golden frames' format: the still gives their picture.
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

// One attempt on a new device: the picture, or nothing when the device was lost on the way
// (`lost` then says why).
std::optional<StillPicture> draw_still(const AssetStore& assets, const SceneConfig& scene,
                                       RenderSize size, double seconds,
                                       const StageDone& stage_done, std::string& lost) {
    HeadlessGpu gpu;
    try {
        size.check_fits(gpu.device());
        const auto kit =
            std::make_unique<RenderKit>(RenderDesc{gpu.device(), gpu.queue(), kFormat, size});
        // Inside the device's error scopes, so a shader that does not compile names its file.
        const std::unique_ptr<Show> show = build_show(gpu.instance(), *kit, assets, scene,
                                                      RendererBuildOptions{.stage_done = stage_done});
        gpu.check();
        if (page_test_loses_still_device()) wgpuDeviceDestroy(gpu.device());
        const GpuTexture target = gpu.create_texture(size.width(), size.height(), kFormat,
                                                     HeadlessGpu::kTargetUsage, "Still Target");
        const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
        render_still(gpu.device(), gpu.queue(), show->renderer(), show->scene(), seconds,
                     {view.get(), size.width(), size.height()});
        gpu.check();
        return StillPicture{size.width(), size.height(),
                            rgba_from_bgra(gpu.read_texture(target.get()))};
    } catch (const Error&) {
        // The lost callback runs where the instance processes its events.
        wgpuInstanceProcessEvents(gpu.instance());
        if (!gpu.device_lost()) throw;
        lost = gpu.first_error().value_or("GPU device lost");
        return std::nullopt;
    }
}

}  // namespace

StillPicture make_page_still(const AssetStore& assets, RenderSize size, double seconds,
                             const StageDone& stage_done) {
    const SceneConfig scene = load_scene(assets);
    if (stage_done) stage_done("scene");
    std::string lost;
    std::optional<StillPicture> picture = draw_still(assets, scene, size, seconds, stage_done, lost);
    if (!picture) picture = draw_still(assets, scene, size, seconds, {}, lost);
    if (!picture) {
        throw Error(device_loss_failure(std::move(lost),
                                        "A new GPU device could not draw the still either"));
    }
    if (stage_done) stage_done("analysis");
    return std::move(*picture);
}
