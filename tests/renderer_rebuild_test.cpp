// Authoring reloads on lavapipe: a renderer rebuilt inside the error scopes reports a shader that
// does not compile (with its file and line:column) instead of reaching the device's fatal
// handler, builds normally otherwise, and shares the earlier renderer's buffer targets by id so
// their contents survive the reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/renderer_rebuild.h"
#include "main/store/asset_store.h"
#include "support/packed_assets.h"
#include "support/test_files.h"

namespace {

constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

constexpr const char* kRed = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 0.0, 0.0, 1.0); }
)";
// The error is on line 3, column 38.
constexpr const char* kBroken = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> {
    return vec4<f32>(1.0, 0.0, 0.0, nonsense);
}
)";

class Assets {
public:
    Assets() {
        for (const char* name : {"assets/square.otf", "assets/pixelary.ttf"}) {
            packed_.add(name, fixture_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / name));
        }
        packed_.add_text("assets/shaders/red.wgsl", kRed);
        packed_.add_text("assets/shaders/broken.wgsl", kBroken);
    }
    const AssetStore& store() const { return packed_.store(); }

private:
    PackedAssets packed_;
};

SceneConfig scene_of(const std::string& shader, const std::string& buffer_id) {
    SceneConfig scene;
    PhaseDef phase;
    phase.duration = 10.0f;
    phase.passes.push_back(PassDef{"buffer", buffer_id, "red.wgsl", {}});
    phase.passes.push_back(PassDef{"image", "", shader, {buffer_id}});
    scene.phases.push_back(phase);
    return scene;
}

TEST(RendererRebuild, ReportsABrokenShaderWithItsFileAndLine) {
    const HeadlessGpu gpu;
    const Assets assets;
    const SceneConfig scene = scene_of("broken.wgsl", "buf");
    const RebuiltRenderer rebuilt = rebuild_renderer(gpu.instance(), gpu.device(), gpu.queue(),
                                                     kFormat, 63, 27, assets.store(), scene);
    EXPECT_EQ(rebuilt.renderer, nullptr);
    EXPECT_NE(rebuilt.error.find("broken.wgsl"), std::string::npos) << rebuilt.error;
    EXPECT_NE(rebuilt.error.find(":3:"), std::string::npos) << rebuilt.error;
    // The device is still usable, and nothing leaked out of the scopes.
    EXPECT_EQ(gpu.validation_error_of([] {}), "");
}

TEST(RendererRebuild, KeepsBufferTargetsWhoseIdsStay) {
    const HeadlessGpu gpu;
    const Assets assets;
    const SceneConfig first_scene = scene_of("red.wgsl", "buf");
    const RebuiltRenderer first = rebuild_renderer(gpu.instance(), gpu.device(), gpu.queue(),
                                                   kFormat, 63, 27, assets.store(), first_scene);
    ASSERT_NE(first.renderer, nullptr) << first.error;

    const NamedTargets kept = first.renderer->buffer_targets(first_scene);
    const SceneConfig same_ids = scene_of("red.wgsl", "buf");
    const RebuiltRenderer second = rebuild_renderer(gpu.instance(), gpu.device(), gpu.queue(),
                                                    kFormat, 63, 27, assets.store(), same_ids,
                                                    &kept);
    ASSERT_NE(second.renderer, nullptr) << second.error;
    EXPECT_EQ(second.renderer->target_view("buf"), first.renderer->target_view("buf"));

    const SceneConfig renamed = scene_of("red.wgsl", "other");
    const RebuiltRenderer third = rebuild_renderer(gpu.instance(), gpu.device(), gpu.queue(),
                                                   kFormat, 63, 27, assets.store(), renamed,
                                                   &kept);
    ASSERT_NE(third.renderer, nullptr) << third.error;
    EXPECT_NE(third.renderer->target_view("other"), first.renderer->target_view("buf"));
    EXPECT_NE(third.renderer->target_view("other"), third.renderer->target_view("main"));
}

}  // namespace
