// What a frame costs, against baselines measured in the same run on the same device:
//   gpu      GPU time of a whole frame (passes + copy) per phase of the shipped scene at 630 x 270,
//            against a frame whose only pass writes a constant colour (one line per phase);
//   cpu      CPU time of recording and submitting one frame for the heaviest phase (at a tiny
//            render size, so GPU work stays out of it: recording does not depend on the size),
//            against a bare offscreen clear and against the demo's bare clear-and-present frame
//            on a hidden 1920 x 1080 window of a private Xvfb (goal: at most 1.5x of the latter);
//   first    the first frame of each phase after set-up against its later frames (the warm-up
//            draws should leave no stall), and the same for the first frame with text on a fresh
//            device (its glyphs are rasterised then; the text pipeline is warmed up too);
//   heights  frames per second per render height, copied to a 1920 x 1080 target like a full-HD
//            window: the mean over the demo's phases (weighted by their length) and the slowest
//            phase;
//   hud      authoring mode's whole frame (the Engine at 270 lines in a hidden 1280 x 720 window,
//            to the GPU's idle) with the HUD against the same frame without it, alternated, once
//            the HUD's glyphs are cached (goal: at most 1.05x).
// Frames are encoded by the renderer the demo runs, for a time in the middle of each phase, into
// offscreen targets; "GPU time" is submit-to-idle wall time, which on lavapipe is the rendering.
// The images are loaded as in the demo, so image inputs sample their textures.
//
//   render_bench [gpu] [cpu] [first] [first-text] [heights [H...]] [hud]
//   (no argument: gpu, cpu and first)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "engine/engine.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/headless_gpu.h"
#include "engine/gpu/surface_texture.h"
#include "engine/render/frame_clear.h"
#include "engine/render/renderer.h"
#include "support/kit_renderer.h"
#include "main/base/logger.h"
#include "main/scene/scene.h"
#include "main/shell/hud_lines.h"
#include "main/store/asset_store.h"
#include "support/packed_assets.h"
#include "support/xvfb_display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Target {
    GpuTexture texture;
    GpuTextureView view;
    uint32_t width = 0;
    uint32_t height = 0;
};

Target make_target(const HeadlessGpu& gpu, uint32_t width, uint32_t height) {
    // Created directly: the bench may use window-sized targets, beyond the tests' size limit.
    WGPUTextureDescriptor descriptor{};
    descriptor.usage = WGPUTextureUsage_RenderAttachment;
    descriptor.size = WGPUExtent3D{width, height, 1};
    descriptor.format = kFormat;
    Target target;
    target.texture = GpuTexture{wgpuDeviceCreateTexture(gpu.device(), &descriptor)};
    target.view = GpuTextureView{wgpuTextureCreateView(target.texture.get(), nullptr)};
    target.width = width;
    target.height = height;
    return target;
}

float mid_time(const Phase& phase) { return phase.start + phase.duration * 0.5f; }

// Encodes and submits one frame; returns the CPU time of that alone.
double submit_frame(const HeadlessGpu& gpu, Renderer& renderer, float t, const Target& target) {
    const auto start = Clock::now();
    GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu.device(), nullptr)};
    renderer.encode_frame(encoder.get(), t, {target.view.get(), target.width, target.height});
    gpu.submit(std::move(encoder));
    return ms_between(start, Clock::now());
}

// Submit to idle: the frame's GPU time (plus a small fixed wait overhead).
double gpu_frame_ms(const HeadlessGpu& gpu, Renderer& renderer, float t, const Target& target) {
    gpu.wait_idle();
    const auto start = Clock::now();
    submit_frame(gpu, renderer, t, target);
    gpu.wait_idle();
    return ms_between(start, Clock::now());
}

double median_gpu_frame_ms(const HeadlessGpu& gpu, Renderer& renderer, float t,
                           const Target& target, int frames) {
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) times.push_back(gpu_frame_ms(gpu, renderer, t, target));
    return median(times);
}

// A scene of one phase whose one pass writes a constant colour, with the demo's own vertex and
// copy shaders and fonts (and no text overlays), so the frame differs from the demo's only in the
// pass shader.
class ConstantScene {
public:
    explicit ConstantScene(const AssetStore& demo_store) {
        assets_.add_text("assets/shaders/constant.wgsl",
                         "@fragment fn fs_main() -> @location(0) vec4<f32> { return "
                         "vec4<f32>(0.2, 0.4, 0.6, 1.0); }");
        for (const char* name : {"assets/offscreen.wgsl", "assets/blitter.wgsl",
                                 "assets/square.otf", "assets/pixelary.ttf"}) {
            if (const auto bytes = demo_store.read_bytes(name)) assets_.add(name, *bytes);
        }
        PhaseDef phase;
        phase.duration = 10.0f;
        phase.passes.push_back(PassDef{"image", "", "constant.wgsl", {}});
        scene_.phases.push_back(phase);
    }
    const AssetStore& store() const { return assets_.store(); }
    const SceneConfig& scene() const { return scene_; }

private:
    PackedAssets assets_;
    SceneConfig scene_;
};

struct Demo {
    AssetStore store;
    SceneConfig scene;
};

std::unique_ptr<Demo> load_demo() {
    auto demo = std::make_unique<Demo>();
    insert_embedded_assets(demo->store);
    demo->scene = load_scene(demo->store);
    return demo;
}

std::unique_ptr<KitRenderer> make_renderer(const HeadlessGpu& gpu, const AssetStore& store,
                                           const SceneConfig& scene, uint32_t height) {
    auto renderer =
        std::make_unique<KitRenderer>(gpu, kFormat, RenderSize(height), store, scene);
    gpu.wait_idle();  // the warm-up draws
    return renderer;
}

void gpu_per_phase(const HeadlessGpu& gpu, const Demo& demo) {
    constexpr int kFrames = 9;
    const ConstantScene constant(demo.store);
    auto baseline = make_renderer(gpu, constant.store(), constant.scene(), 270);
    auto renderer = make_renderer(gpu, demo.store, demo.scene, 270);
    const Target target = make_target(gpu, 630, 270);
    const double base_ms = median_gpu_frame_ms(gpu, **baseline, 5.0f, target, kFrames);
    std::printf("GPU time per frame at 630 x 270 (median of %d), against a constant-colour pass "
                "frame: %.2f ms\n", kFrames, base_ms);
    for (std::size_t i = 0; i < (*renderer)->phases().size(); ++i) {
        const Phase& phase = (*renderer)->phases()[i];
        const double ms = median_gpu_frame_ms(gpu, **renderer, mid_time(phase), target, kFrames);
        std::printf("  phase %2zu %-14s %zu pass%s %8.2f ms  %6.1fx\n", i,
                    demo.scene.phases[i].name.c_str(), phase.passes.size(),
                    phase.passes.size() == 1 ? "  " : "es", ms, ms / base_ms);
    }
}

void window_frames(double heaviest_record_ms);

void cpu_recording(const HeadlessGpu& gpu, const Demo& demo) {
    constexpr int kFrames = 101;
    // Recording does not depend on the size; a tiny picture keeps the GPU work between the
    // measured submissions short.
    auto renderer = make_renderer(gpu, demo.store, demo.scene, 27);
    const Target target = make_target(gpu, 63, 27);

    std::vector<double> clear;
    for (int i = 0; i < kFrames; ++i) {
        gpu.wait_idle();
        const auto start = Clock::now();
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu.device(), nullptr)};
        encode_clear_pass(encoder.get(), target.view.get(), kClearPassLabel);
        gpu.submit(std::move(encoder));
        clear.push_back(ms_between(start, Clock::now()));
    }
    const double clear_ms = median(clear);

    double worst_ms = 0.0;
    std::size_t worst = 0;
    for (std::size_t i = 0; i < (*renderer)->phases().size(); ++i) {
        std::vector<double> times;
        for (int f = 0; f < kFrames; ++f) {
            gpu.wait_idle();
            times.push_back(submit_frame(gpu, **renderer, mid_time((*renderer)->phases()[i]), target));
        }
        const double ms = median(times);
        if (ms > worst_ms) {
            worst_ms = ms;
            worst = i;
        }
    }
    gpu.wait_idle();
    std::printf("CPU time to record and submit a frame offscreen (median of %d): bare clear "
                "%.3f ms, heaviest phase (%zu %s, %zu passes) %.3f ms = %.2fx\n",
                kFrames, clear_ms, worst, demo.scene.phases[worst].name.c_str(),
                (*renderer)->phases()[worst].passes.size(), worst_ms, worst_ms / clear_ms);
    renderer.reset();
    window_frames(worst_ms);
}

// A hidden window of a private X server with the demo's GPU context on it.
class BenchWindow {
public:
    explicit BenchWindow(int width = 1920, int height = 1080) {
        if (!xvfb_.running()) return;
        setenv("DISPLAY", xvfb_.name().c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_Window* raw = SDL_CreateWindow("render bench", SDL_WINDOWPOS_UNDEFINED,
                                           SDL_WINDOWPOS_UNDEFINED, width, height,
                                           SDL_WINDOW_HIDDEN);
        if (raw != nullptr) window_ = std::shared_ptr<SDL_Window>(raw, SDL_DestroyWindow);
    }
    ~BenchWindow() {
        window_.reset();
        SDL_Quit();
    }
    const std::shared_ptr<SDL_Window>& window() const { return window_; }

private:
    XvfbDisplay xvfb_;
    std::shared_ptr<SDL_Window> window_;
};

void window_frames(double heaviest_record_ms) {
    constexpr int kFrames = 31;
    BenchWindow bench_window;
    if (!bench_window.window()) {
        std::printf("  (no Xvfb: the clear-and-present frame was not measured)\n");
        return;
    }
    GpuContext context(FrameWindow{.native = bench_window.window()});
    std::vector<double> clear;
    for (int i = 0; i < kFrames; ++i) {
        context.wait_for_queue_idle();
        const auto start = Clock::now();
        render_clear_frame(context);
        clear.push_back(ms_between(start, Clock::now()));
    }
    context.wait_for_queue_idle();
    const double clear_ms = median(clear);
    std::printf("Bare clear-and-present frame on a 1920 x 1080 window (Xvfb, median of %d): "
                "%.3f ms; the heaviest phase's recording and submission = %.2fx of it "
                "(goal <= 1.5x)\n", kFrames, clear_ms, heaviest_record_ms / clear_ms);
}

void first_frames(const HeadlessGpu& gpu, const Demo& demo) {
    constexpr int kLater = 7;
    auto renderer = make_renderer(gpu, demo.store, demo.scene, 270);
    const Target target = make_target(gpu, 630, 270);
    std::printf("First frame of each phase after set-up vs its later frames (630 x 270):\n");
    double worst = 0.0;
    for (std::size_t i = 0; i < (*renderer)->phases().size(); ++i) {
        const float t = mid_time((*renderer)->phases()[i]);
        const double first = gpu_frame_ms(gpu, **renderer, t, target);
        const double later = median_gpu_frame_ms(gpu, **renderer, t, target, kLater);
        worst = std::max(worst, first / later);
        std::printf("  phase %2zu %-14s first %8.2f ms, later %8.2f ms  %5.2fx\n", i,
                    demo.scene.phases[i].name.c_str(), first, later, first / later);
    }
    std::printf("  worst first/later ratio: %.2fx\n", worst);
}

// The first frame with text of a renderer on a device of its own (the driver and Dawn keep
// compiled pipelines per device), against that frame's later repeats: the first overlay,
// mid-window. Its glyphs are rasterised in that first frame.
void first_text_frame(const Demo& demo) {
    constexpr int kLater = 7;
    if (demo.scene.text_overlays.empty()) return;
    const TextOverlayDef& overlay = demo.scene.text_overlays.front();
    const float t = (overlay.start + overlay.end) * 0.5f;
    const HeadlessGpu gpu;
    auto renderer = make_renderer(gpu, demo.store, demo.scene, 270);
    const Target target = make_target(gpu, 630, 270);
    const double first = gpu_frame_ms(gpu, **renderer, t, target);
    const double later = median_gpu_frame_ms(gpu, **renderer, t, target, kLater);
    std::printf("  first frame with text (t = %.2f s, fresh device) first %.2f ms, later %.2f ms  "
                "%.2fx\n", t, first, later, first / later);
}

void frame_rate_per_height(const HeadlessGpu& gpu, const Demo& demo,
                           const std::vector<uint32_t>& heights) {
    // The fastest of a few frames: on a shared machine the slower ones measure the neighbours.
    constexpr int kFrames = 2;
    const Target window = make_target(gpu, 1920, 1080);
    std::printf("Frames per second by render height, copied to 1920 x 1080 (fastest of %d frames "
                "per phase):\n", kFrames);
    for (const uint32_t height : heights) {
        auto renderer = make_renderer(gpu, demo.store, demo.scene, height);
        double weighted_ms = 0.0, total_s = 0.0, slowest_ms = 0.0;
        std::size_t slowest = 0;
        for (std::size_t i = 0; i < (*renderer)->phases().size(); ++i) {
            const Phase& phase = (*renderer)->phases()[i];
            double ms = gpu_frame_ms(gpu, **renderer, mid_time(phase), window);
            for (int f = 1; f < kFrames; ++f) {
                ms = std::min(ms, gpu_frame_ms(gpu, **renderer, mid_time(phase), window));
            }
            weighted_ms += ms * phase.duration;
            total_s += phase.duration;
            if (ms > slowest_ms) {
                slowest_ms = ms;
                slowest = i;
            }
        }
        const double mean_ms = weighted_ms / total_s;
        std::printf("  %4up (%4u x %4u): mean %6.1f fps, slowest phase %s %6.1f fps\n", height,
                    height * 21 / 9, height, 1000.0 / mean_ms,
                    demo.scene.phases[slowest].name.c_str(), 1000.0 / slowest_ms);
        std::fflush(stdout);
    }
}

void hud_frames(const Demo& demo) {
    constexpr int kWarmUp = 20;
    constexpr int kFrames = 41;
    BenchWindow bench_window(1280, 720);
    if (!bench_window.window()) {
        std::printf("  (no Xvfb: the HUD frame was not measured)\n");
        return;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    const auto engine =
        Engine::create(FrameWindow{.native = bench_window.window()}, demo.store, RenderSize(270));
    if (const auto error = engine->enable_authoring_overlay(demo.store)) {
        std::printf("  %s\n", error->c_str());
        return;
    }
    const PhaseDef& first = engine->scene().phases.front();
    const float t = first.start + first.duration * 0.5f;
    auto frame_ms = [&](bool with_hud, int i) {
        HudState state;
        state.demo_time_seconds = t + i * 0.016;  // digits change as they do while playing
        state.phase = first.name;
        state.phase_elapsed_seconds = state.demo_time_seconds;
        state.frames_per_second = 60.0 + i % 3;
        state.frame_cpu_ms = engine->last_frame_cpu_ms();
        const std::vector<std::string> lines =
            with_hud ? hud_lines(state) : std::vector<std::string>();
        engine->wait_for_gpu();
        const auto start = Clock::now();
        engine->render_authoring({DemoTime{t}, lines});
        engine->wait_for_gpu();
        return ms_between(start, Clock::now());
    };
    for (int i = 0; i < kWarmUp; ++i) frame_ms(true, i);
    std::vector<double> with, without;
    for (int i = 0; i < kFrames; ++i) {
        without.push_back(frame_ms(false, i));
        with.push_back(frame_ms(true, i));
    }
    const double with_ms = median(with);
    const double without_ms = median(without);
    std::printf("Authoring frame at 270 lines in a 1280 x 720 window (Xvfb, median of %d, warm "
                "glyph cache): with the HUD %.3f ms, without %.3f ms = %.3fx (goal <= 1.05x)\n",
                kFrames, with_ms, without_ms, with_ms / without_ms);
}

}  // namespace

int main(int argc, char** argv) {
    install_logger();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) args = {"gpu", "cpu", "first"};
    HeadlessGpu gpu;
    const auto demo = load_demo();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "gpu") {
            gpu_per_phase(gpu, *demo);
        } else if (args[i] == "cpu") {
            cpu_recording(gpu, *demo);
        } else if (args[i] == "first") {
            first_frames(gpu, *demo);
            first_text_frame(*demo);
        } else if (args[i] == "first-text") {
            first_text_frame(*demo);
        } else if (args[i] == "heights") {
            std::vector<uint32_t> heights;
            while (i + 1 < args.size() && std::atoi(std::string(args[i + 1]).c_str()) > 0) {
                heights.push_back(static_cast<uint32_t>(std::atoi(std::string(args[++i]).c_str())));
            }
            if (heights.empty()) heights = {270, 360, 540, 720, 1080};
            frame_rate_per_height(gpu, *demo, heights);
        } else if (args[i] == "hud") {
            hud_frames(*demo);
        } else {
            std::fprintf(stderr, "usage: render_bench [gpu] [cpu] [first] [first-text] [heights [H...]] [hud]\n");
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
