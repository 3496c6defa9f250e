// Prints what the text overlays cost the frame on the calling thread, at the demo's busiest
// overlay moment (the most characters on screen), for render heights 720, 1080 and 2160:
// - the baseline: a frame without text (one cleared main-target pass, finish, submit);
// - the first frame of a fresh text renderer (every glyph rasterised and uploaded);
// - the steady state (every glyph cached; layout, quads and the draw only);
// the text's own figures as the time of draw_text_overlays (queue + the "Text Pass" with its
// draw) and as a ratio to the baseline frame measured in the same run. Medians; the GPU is
// idle at the start of every timed frame.
//
//   text_overlays_bench [--save DIR] [--at SECONDS]
//     --save: DIR gets text_<height>.ppm, the steady-state frame, to look at;
//     --at: measure (and save) that demo time instead of the busiest one.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/gpu/headless_gpu.h"
#include "engine/text/fonts.h"
#include "engine/text/text_overlays.h"
#include "engine/text/text_renderer.h"
#include "engine/gpu/render_pass.h"
#include "main/store/asset_store.h"
#include "main/base/logger.h"
#include "main/scene/scene.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;
constexpr int kSteadyFrames = 200;
constexpr int kFirstFrames = 7;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The demo time with the most characters of overlay text visible, on a 50 ms grid.
float busiest_time(const std::vector<TextOverlayDef>& overlays) {
    float last_end = 0.0f;
    for (const TextOverlayDef& overlay : overlays) last_end = std::max(last_end, overlay.end);
    float best_t = 0.0f;
    std::size_t best_chars = 0;
    for (int step = 0; static_cast<float>(step) * 0.05f <= last_end; ++step) {
        const float t = static_cast<float>(step) * 0.05f;
        std::size_t chars = 0;
        for (const TextOverlayDef& overlay : overlays) {
            if (t >= overlay.start && t <= overlay.end) chars += overlay.text.size();
        }
        if (chars > best_chars) {
            best_chars = chars;
            best_t = t;
        }
    }
    return best_t;
}

// One frame on the main target: a cleared pass, then `text` (if any), one submission.
// Returns the seconds the text took and the seconds of the whole frame.
template <class Text>
std::pair<double, double> frame(const HeadlessGpu& gpu, WGPUTextureView view, Text&& text) {
    const auto start = Clock::now();
    GpuCommandEncoder encoder = gpu.create_encoder("Bench Frame Encoder");
    const GpuRenderPassEncoder pass = begin_cleared_pass(encoder.get(), view, "Clear Pass",
                                                         WGPUColor{0.08, 0.08, 0.12, 1.0});
    wgpuRenderPassEncoderEnd(pass.get());
    const auto text_start = Clock::now();
    text(encoder.get());
    const auto text_end = Clock::now();
    gpu.submit(std::move(encoder));
    const auto end = Clock::now();
    gpu.wait_idle();
    return {std::chrono::duration<double>(text_end - text_start).count(),
            std::chrono::duration<double>(end - start).count()};
}

// The texture as a binary PPM (BGRA bytes reordered to RGB).
void save_ppm(const HeadlessGpu& gpu, WGPUTexture texture, const std::filesystem::path& path) {
    const std::uint32_t width = wgpuTextureGetWidth(texture);
    const std::uint32_t height = wgpuTextureGetHeight(texture);
    const std::vector<std::uint8_t> texels = gpu.read_texture(texture);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    std::vector<char> row(std::size_t{width} * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* texel = texels.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            row[x * 3 + 0] = static_cast<char>(texel[x * 4 + 2]);
            row[x * 3 + 1] = static_cast<char>(texel[x * 4 + 1]);
            row[x * 3 + 2] = static_cast<char>(texel[x * 4 + 0]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    install_logger();
    std::filesystem::path save_dir;
    std::optional<float> at;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--save") == 0) {
            save_dir = argv[i + 1];
        } else if (std::strcmp(argv[i], "--at") == 0) {
            at = std::stof(argv[i + 1]);
        } else {
            fmt::print(stderr, "usage: text_overlays_bench [--save DIR] [--at SECONDS]\n");
            return 2;
        }
    }

    const AssetStore assets = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    const SceneConfig scene = load_scene(assets);
    const std::vector<TextOverlayDef>& overlays = scene.text_overlays;
    const float t = at ? *at : busiest_time(overlays);
    fmt::print("{} overlay frame: t = {:.2f} s, {} sections\n", at ? "chosen" : "busiest", t,
               build_overlay_sections(overlays, 2520, 1080, t).size());

    const HeadlessGpu gpu;
    for (const std::uint32_t height : {720u, 1080u, 2160u}) {
        const std::uint32_t width = height * 21 / 9;
        const GpuTexture target = gpu.create_texture(
            width, height, kFormat,
            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding |
                WGPUTextureUsage_CopySrc,
            "Offscreen Target");
        GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
        const auto with_text = [&](TextRenderer& renderer) {
            return [&](WGPUCommandEncoder encoder) {
                draw_text_overlays(renderer, overlays,
                                   {gpu.device(), gpu.queue(), encoder,
                                    {view.get(), width, height}},
                                   t);
            };
        };

        std::vector<double> baseline;
        for (int i = 0; i < kSteadyFrames; ++i) {
            baseline.push_back(frame(gpu, view.get(), [](WGPUCommandEncoder) {}).second);
        }

        std::vector<double> first;
        for (int i = 0; i < kFirstFrames; ++i) {
            TextRenderer renderer(gpu.device(), load_fonts(assets), width, height, kFormat);
            first.push_back(frame(gpu, view.get(), with_text(renderer)).first);
        }

        TextRenderer renderer(gpu.device(), load_fonts(assets), width, height, kFormat);
        frame(gpu, view.get(), with_text(renderer));
        std::vector<double> steady;
        for (int i = 0; i < kSteadyFrames; ++i) {
            steady.push_back(frame(gpu, view.get(), with_text(renderer)).first);
        }

        const double base = median(baseline);
        fmt::print(
            "{:>4}p: frame without text {:7.1f} us | text, first frame {:8.1f} us = {:6.2f} x "
            "baseline | text, steady state {:6.1f} us = {:5.2f} x baseline | {} glyph quads, "
            "glyph cache {}^2\n",
            height, base * 1e6, median(first) * 1e6, median(first) / base, median(steady) * 1e6,
            median(steady) / base, renderer.queued_glyph_count(), renderer.glyph_cache_side_px());
        if (!save_dir.empty()) {
            save_ppm(gpu, target.get(), save_dir / fmt::format("text_{}.ppm", height));
        }
    }
    return 0;
}
