// Authoring mode's reloads against start-up, measured in the same run on lavapipe, offscreen:
//   build    a full Engine build as the demo runs it without a window: the scene, the music
//            (opened on SDL's dummy audio driver and decoded whole, as authoring mode keeps it),
//            the device, the renderer and its warm-up draws finished;
//   shader   from a shader file's change on disk to the first frame that shows it: the watcher
//            noticing (checked every millisecond here; the program checks every 150 ms, which
//            adds up to that much), the scene read again, the renderer rebuilt inside the error
//            scopes taking over everything the change does not touch, its warm-up finished, one
//            frame rendered and read back;
//   scene    the same for an edit of scene.yml (one overlay's text);
//   full     the R key's reload: the same with nothing taken over;
//   include  the shader change again, made in a file the shader includes rather than in the
//            shader: the same expanded text, so the ratio to "shader" is what the expansion and
//            the include's reading cost (goal: at most 1.1x). On a loaded machine the reloads
//            spread widely, so the reading alone is timed too: the shader read through the
//            store with its include expanded vs the same text in one file, many times over.
// Each reload is repeated with a different content each time (no pipeline is ever taken from the
// cache); medians are printed with their ratio to the build.
//
//   reload_bench [repeats]     (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/phases.h"
#include "engine/render/render_kit.h"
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

void replace_file(const fs::path& path, const std::string& text) {
    std::ofstream(path.string() + ".tmp") << text;
    fs::rename(path.string() + ".tmp", path);
}

// A shader of a single colour, in two files or in one with the same expanded text.
std::string colour_function(float red) {
    return fmt::format("fn colour() -> vec3<f32> {{ return vec3<f32>({}, 0.3, 0.3); }}\n", red);
}
constexpr const char* kColourMain =
    "@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(colour(), 1.0); }\n";
constexpr const char* kColourInclude = "include/bench_colour.wgsl";

void write_shader(const fs::path& path, float red) {
    replace_file(path, colour_function(red) + kColourMain);
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint8_t centre_red(const HeadlessGpu& gpu, Renderer& renderer, WGPUTexture texture,
                        WGPUTextureView view, float t) {
    GpuCommandEncoder encoder = gpu.create_encoder("Bench Frame");
    renderer.encode_frame(encoder.get(), t, {view, kWidth, kHeight});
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
    RenderKit kit(RenderDesc{gpu.device(), gpu.queue(), kFormat, RenderSize(kHeight)});
    std::unique_ptr<Show> show = Show::make(kit, assets, scene);
    gpu.wait_idle();
    const double build_ms = ms_between(build_start, Clock::now());

    const PhaseDef& first = scene.phases.front();
    const fs::path shader = folder.path() / "assets/shaders" / first.passes.front().shader;
    const float t = first.start + first.duration * 0.5f;
    const GpuTexture target = gpu.create_texture(kWidth, kHeight, kFormat);
    const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};

    FileWatcher watcher(folder.path());
    // One reload as Engine::reload runs it, then the first frame; the frame's centre red.
    const auto reload = [&](bool everything) -> std::optional<std::uint8_t> {
        SceneParseResult loaded = try_load_scene(assets);
        if (!loaded.scene) {
            std::fprintf(stderr, "%s\n", loaded.error.c_str());
            return std::nullopt;
        }
        if (everything) kit.cache().forget_content();
        RebuiltShow rebuilt = rebuild_show(gpu.instance(), kit, assets, std::move(*loaded.scene));
        if (!rebuilt.show) {
            std::fprintf(stderr, "%s\n", rebuilt.error.c_str());
            return std::nullopt;
        }
        show = std::move(rebuilt.show);
        kit.cache().drop_unused();
        gpu.wait_idle();
        return centre_red(gpu, show->renderer(), target.get(), view.get(), t);
    };
    // A pause for the device and the watcher to come to rest, and nothing left to report.
    const auto settle = [&] {
        gpu.wait_idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watcher.changes();
    };
    // Waits for the watcher to report a change: its list.
    const auto noticed = [&] {
        std::vector<std::string> changed;
        while ((changed = watcher.changes()).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return changed;
    };

    const fs::path scene_file = folder.path() / "assets/scene.yml";
    const std::string scene_text = file_text(scene_file);
    const std::string overlay = "\"thanks for watching\"";
    if (scene_text.find(overlay) == std::string::npos) {
        std::fprintf(stderr, "scene.yml has no overlay %s to edit\n", overlay.c_str());
        return 1;
    }

    std::vector<double> shader_ms;
    std::vector<double> scene_ms;
    std::vector<double> full_ms;
    std::vector<double> include_ms;
    const fs::path include = folder.path() / "assets/shaders" / kColourInclude;
    // Each write a colour of its own, so every reload compiles; bright and dark by turns.
    int writes = 0;
    const auto next_red = [&] {
        ++writes;
        return (writes % 2 == 0 ? 0.9f : 0.1f) + 0.001f * static_cast<float>(writes);
    };
    for (int i = 0; i < repeats; ++i) {
        float red = next_red();
        // Both shader changes start from the same rest, so their ratio compares like with like.
        settle();
        auto changed_at = Clock::now();
        write_shader(shader, red);
        noticed();
        std::optional<std::uint8_t> seen = reload(false);
        shader_ms.push_back(ms_between(changed_at, Clock::now()));
        if (!seen || (red > 0.5f) != (*seen > 128)) {
            std::fprintf(stderr, "the frame does not show the shader change\n");
            return 1;
        }

        std::string edited = scene_text;
        edited.replace(edited.find(overlay), overlay.size(),
                       fmt::format("\"thanks for watching {}\"", i));
        changed_at = Clock::now();
        replace_file(scene_file, edited);
        noticed();
        if (!reload(false)) return 1;
        scene_ms.push_back(ms_between(changed_at, Clock::now()));

        changed_at = Clock::now();
        if (!reload(true)) return 1;
        full_ms.push_back(ms_between(changed_at, Clock::now()));

        // The shader made to include its colour (not timed), then only the include saved.
        replace_file(include, colour_function(next_red()));
        replace_file(shader, fmt::format("#include \"{}\"\n{}", kColourInclude, kColourMain));
        noticed();
        if (!reload(false)) return 1;
        // Also drops whatever of the two saves the watcher has not reported yet, which must not
        // end the timing.
        settle();
        red = next_red();
        changed_at = Clock::now();
        replace_file(include, colour_function(red));
        noticed();
        seen = reload(false);
        include_ms.push_back(ms_between(changed_at, Clock::now()));
        if (!seen || (red > 0.5f) != (*seen > 128)) {
            std::fprintf(stderr, "the frame does not show the included file's change\n");
            return 1;
        }
    }

    // The reading alone, both forms by turns: the including shader as the loop left it, and
    // the same expanded text in one file.
    const std::string plain_name = "bench_plain.wgsl";
    replace_file(folder.path() / "assets/shaders" / plain_name, file_text(include) + kColourMain);
    const std::string including_name = shader.filename().string();
    if (pass_shader_source(assets, including_name) != pass_shader_source(assets, plain_name)) {
        std::fprintf(stderr, "the two forms do not expand to the same text\n");
        return 1;
    }
    constexpr int kReads = 200;
    double read_plain_ms = 0.0;
    double read_including_ms = 0.0;
    for (int i = 0; i < kReads; ++i) {
        auto start = Clock::now();
        (void)pass_shader_source(assets, plain_name);
        read_plain_ms += ms_between(start, Clock::now());
        start = Clock::now();
        (void)pass_shader_source(assets, including_name);
        read_including_ms += ms_between(start, Clock::now());
    }

    const auto line = [&](const char* what, double ms) {
        std::printf("%-40s %8.1f ms  %.3fx of the build\n", what, ms, ms / build_ms);
    };
    std::printf("%-40s %8.1f ms  (baseline)\n", "full Engine build (offscreen)", build_ms);
    line("shader change -> first frame showing it", median(shader_ms));
    line("scene.yml change -> first frame", median(scene_ms));
    line("R: everything rebuilt -> first frame", median(full_ms));
    line("included file change -> first frame", median(include_ms));
    std::printf("%-40s %8.3fx (goal <= 1.1x)\n", "included file change / shader change",
                median(include_ms) / median(shader_ms));
    std::printf("(medians of %d reloads each at %u x %u)\n", repeats, kWidth, kHeight);
    std::printf("%-40s %8.3f ms vs %.3f ms in one file: %.2fx (%d reads each)\n",
                "reading the shader with its include", read_including_ms / kReads,
                read_plain_ms / kReads, read_including_ms / read_plain_ms, kReads);
    return 0;
}
