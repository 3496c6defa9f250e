// Golden frames: the shipped demo rendered on lavapipe at a small height at fixed demo times and
// compared with reference pictures in tests/data/golden, so a change of the renderer that moves a
// pixel is seen. Per phase three times: 0.2 s after its start (fade-ins, first overlays), its
// middle (the contact sheet's time) and 0.2 s before its end (fade-outs).
//
// Feedback phases depend on earlier frames, so every golden frame is a still (render_still):
// every buffer target cleared to transparent black, as a new texture is, then a fixed run-up of
// frames at 60 fps ending at the golden time; the last one is compared. One renderer serves all
// times, so its pipelines are compiled once.
//
// Tolerance: each of R, G, B and A of every pixel within kTolerance (of 255) of the reference;
// a failure names the frame and its worst pixel.
//
// The same program also runs on SwiftShader (Chromium's Vulkan on the CPU, the GPU of the browser
// tests) against tests/data/golden-swiftshader (LUMOX_GOLDEN_FOLDER names the folder): shaders
// that amplify the last bits of sin and cos draw differently there than on lavapipe, and those
// references let the browser's stills be compared with the native program on the same GPU.
//
// After a deliberate change of the picture both sets are written again with
//   LUMOX_UPDATE_GOLDEN=1 ctest --test-dir build -R golden
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/renderer.h"
#include "engine/render/still_frame.h"
#include "main/scene/scene.h"
#include "main/store/asset_store.h"
#include "support/kit_renderer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kHeight = 90;  // 210 x 90
constexpr double kEdgeSeconds = 0.2;
constexpr int kTolerance = 3;
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

struct GoldenTime {
    std::string name;  // the reference file's name without ".png"
    double seconds = 0.0;
};

std::vector<GoldenTime> golden_times(const SceneConfig& scene) {
    std::vector<GoldenTime> times;
    for (std::size_t i = 0; i < scene.phases.size(); ++i) {
        const PhaseDef& phase = scene.phases[i];
        const double start = phase.start;
        const double duration = phase.duration;
        std::string name = phase.name.empty() ? fmt::format("phase{}", i + 1) : phase.name;
        std::replace(name.begin(), name.end(), ' ', '-');  // file names without spaces
        const std::string stem = fmt::format("{:02}_{}", i + 1, name);
        times.push_back({stem + "_start", start + kEdgeSeconds});
        times.push_back({stem + "_middle", start + duration / 2.0});
        times.push_back({stem + "_end", start + duration - kEdgeSeconds});
    }
    return times;
}

// The references' folder, under the source tree.
fs::path golden_folder() {
    const char* folder = std::getenv("LUMOX_GOLDEN_FOLDER");
    return fs::path(LUMOX_SOURCE_DIR) / (folder != nullptr ? folder : "tests/data/golden");
}

bool updating() {
    const char* value = std::getenv("LUMOX_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

struct Difference {
    int worst = 0;  // largest channel difference
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    int channel = 0;
    int got = 0;
    int want = 0;
};

Difference compare(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                   std::uint32_t width) {
    Difference d;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const int diff = std::abs(int{got[i]} - int{want[i]});
        if (diff <= d.worst) continue;
        const auto pixel = static_cast<std::uint32_t>(i / 4);
        d = {diff, pixel % width, pixel / width, static_cast<int>(i % 4), got[i], want[i]};
    }
    return d;
}

class GoldenFrames : public ::testing::Test {
protected:
    void SetUp() override {
        insert_embedded_assets(assets_);
        scene_ = std::make_unique<SceneConfig>(load_scene(assets_));
        renderer_ = std::make_unique<KitRenderer>(gpu_, kFormat, RenderSize(kHeight), assets_,
                                                  *scene_);
        target_ = gpu_.create_texture(size().width(), size().height(), kFormat);
        view_ = GpuTextureView{wgpuTextureCreateView(target_.get(), nullptr)};
    }

    std::vector<std::uint8_t> frame_at(double seconds) {
        render_still(gpu_.device(), gpu_.queue(), **renderer_, *scene_, seconds,
                     {view_.get(), size().width(), size().height()});
        gpu_.check();
        return rgba_from_bgra(gpu_.read_texture(target_.get()));
    }

    RenderSize size() const { return (*renderer_)->size(); }

    HeadlessGpu gpu_;
    AssetStore assets_;
    std::unique_ptr<SceneConfig> scene_;
    std::unique_ptr<KitRenderer> renderer_;
    GpuTexture target_;
    GpuTextureView view_;
};

TEST_F(GoldenFrames, ShippedDemoMatchesItsReferences) {
    const std::uint32_t width = size().width();
    const std::uint32_t height = size().height();
    if (updating()) fs::create_directories(golden_folder());
    for (const GoldenTime& golden : golden_times(*scene_)) {
        SCOPED_TRACE(fmt::format("{} at {:.3f} s", golden.name, golden.seconds));
        const std::vector<std::uint8_t> got = frame_at(golden.seconds);
        const fs::path reference = golden_folder() / (golden.name + ".png");
        if (updating()) {
            ASSERT_NE(stbi_write_png(reference.string().c_str(), static_cast<int>(width),
                                     static_cast<int>(height), 4, got.data(),
                                     static_cast<int>(width * 4)),
                      0)
                << "cannot write " << reference;
            continue;
        }
        int w = 0;
        int h = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load(reference.string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr) << "no reference " << reference
                                   << " (LUMOX_UPDATE_GOLDEN=1 writes it)";
        const std::vector<std::uint8_t> want(pixels, pixels + std::size_t(w) * h * 4);
        stbi_image_free(pixels);
        ASSERT_EQ(w, static_cast<int>(width));
        ASSERT_EQ(h, static_cast<int>(height));
        const Difference d = compare(got, want, width);
        EXPECT_LE(d.worst, kTolerance)
            << golden.name << ": worst pixel (" << d.x << ", " << d.y << ") channel "
            << "RGBA"[d.channel] << " is " << d.got << ", reference " << d.want;
    }
}

}  // namespace
