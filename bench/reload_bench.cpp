// Authoring mode's reload against start-up, measured in the same run on lavapipe, offscreen:
//   build    a full Engine build as the demo runs it without a window: the scene, the music
//            (opened on SDL's dummy audio driver and decoded whole, as authoring mode keeps it),
//            the device, the renderer and its warm-up draws finished;
//   reload   from a shader file's change on disk to the first frame that shows it: the watcher
//            noticing (checked every millisecond here; the program checks every 150 ms, which
//            adds up to that much), the scene read again, the whole renderer rebuilt inside the
//            error scopes, one frame rendered and read back.
// The reload is repeated with a different colour each time; medians are printed with the ratio.
//
//   reload_bench [repeats]     (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/renderer_rebuild.h"
#include "main/base/logger.h"
#include "main/music/music.h"
#include "main/scene/scene.h"
#include "main/shell/file_watcher.h"
#include "main/store/asset_store.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;
constexpr std::uint32_t kWidth = 630;
constexpr std::uint32_t kHeight = 270;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The first phase's shader, replaced by one of a single colour.
void write_shader(const fs::path& path, float red) {
    std::ofstream out(path.string() + ".tmp");
    out << "@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(" << red
        << ", 0.3, 0.3, 1.0); }\n";
    out.close();
    fs::rename(path.string() + ".tmp", path);
}

std::uint8_t centre_red(const HeadlessGpu& gpu, Renderer& renderer, WGPUTexture texture,
                        WGPUTextureView view, float t) {
    GpuCommandEncoder encoder = gpu.create_encoder("Bench Frame");
    renderer.encode_frame(encoder.get(), t, view, kWidth, kHeight);
    gpu.submit(std::move(encoder));
    const std::vector<std::uint8_t> texels = gpu.read_texture(texture);
    return texels[(kHeight / 2 * kWidth + kWidth / 2) * 4 + 2];  // BGRA
}

}  // namespace

int main(int argc, char** argv) {
    install_logger();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const TempFolder folder;
    fs::copy(fs::path(LUMOX_SOURCE_DIR) / "assets", folder.path() / "assets",
             fs::copy_options::recursive);
    const AssetStore assets = AssetStore::from_directory(folder.path());

    // The full build.
    const auto build_start = Clock::now();
    SceneConfig scene = load_scene(assets);
    Soundtrack soundtrack =
        load_music(assets, scene.music, MusicOptions{.start = {}, .seekable = true});
    HeadlessGpu gpu;
    auto renderer = std::make_unique<Renderer>(gpu.device(), gpu.queue(), kFormat, kWidth,
                                               kHeight, assets, scene);
    gpu.wait_idle();
    const double build_ms = ms_between(build_start, Clock::now());

    const PhaseDef& first = scene.phases.front();
    const fs::path shader = folder.path() / "assets/shaders" / first.passes.front().shader;
    const float t = first.start + first.duration * 0.5f;
    const GpuTexture target = gpu.create_texture(kWidth, kHeight, kFormat);
    const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};

    FileWatcher watcher(folder.path());
    std::vector<double> reload_ms;
    std::vector<double> rebuild_ms;
    for (int i = 0; i < repeats; ++i) {
        const float red = i % 2 == 0 ? 0.9f : 0.1f;
        const auto changed = Clock::now();
        write_shader(shader, red);
        while (watcher.changes().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto rebuild_start = Clock::now();
        SceneParseResult loaded = try_load_scene(assets);
        if (!loaded.scene) {
            std::fprintf(stderr, "%s\n", loaded.error.c_str());
            return 1;
        }
        scene = std::move(*loaded.scene);
        RebuiltRenderer rebuilt = rebuild_renderer(gpu.instance(), gpu.device(), gpu.queue(),
                                                   kFormat, kWidth, kHeight, assets, scene);
        if (!rebuilt.renderer) {
            std::fprintf(stderr, "%s\n", rebuilt.error.c_str());
            return 1;
        }
        renderer = std::move(rebuilt.renderer);
        rebuild_ms.push_back(ms_between(rebuild_start, Clock::now()));
        const std::uint8_t seen = centre_red(gpu, *renderer, target.get(), view.get(), t);
        reload_ms.push_back(ms_between(changed, Clock::now()));
        if ((red > 0.5f) != (seen > 128)) {
            std::fprintf(stderr, "the frame does not show the change (red %u)\n", seen);
            return 1;
        }
    }

    const double reload = median(reload_ms);
    std::printf("full Engine build (offscreen)          %8.1f ms  (baseline)\n", build_ms);
    std::printf("shader change -> first frame showing it %8.1f ms  %.2fx of the build\n", reload,
                reload / build_ms);
    std::printf("  of which the renderer rebuild        %8.1f ms  %.2fx of the build\n",
                median(rebuild_ms), median(rebuild_ms) / build_ms);
    std::printf("(medians of %d reloads at %u x %u)\n", repeats, kWidth, kHeight);
    return 0;
}
