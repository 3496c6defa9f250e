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

#include "engine/gpu/gpu_device.h"
#include "engine/gpu/gpu_future.h"
#include "engine/text/fonts.h"
#include "engine/text/text_overlays.h"
#include "engine/text/text_renderer.h"
#include "engine/gpu/webgpu_string.h"
#include "main/store/asset_store.h"
#include "main/base/fatal.h"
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

class Bench {
public:
    Bench()
        : instance_(create_gpu_instance()),
          adapter_(request_gpu_adapter(instance_.get(), nullptr)),
          device_(request_gpu_device(instance_.get(), adapter_.get())),
          queue_(wgpuDeviceGetQueue(device_.get())) {}

    WGPUDevice device() const { return device_.get(); }
    WGPUQueue queue() const { return queue_.get(); }

    GpuTexture main_target(std::uint32_t width, std::uint32_t height) const {
        WGPUTextureDescriptor descriptor{};
        descriptor.label = wgpu_string("Offscreen Target");
        descriptor.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding |
                           WGPUTextureUsage_CopySrc;
        descriptor.size = WGPUExtent3D{width, height, 1};
        descriptor.format = kFormat;
        return GpuTexture{wgpuDeviceCreateTexture(device_.get(), &descriptor)};
    }

    // One frame on the main target: a cleared pass, then `text` (if any), one submission.
    // Returns the seconds the text took and the seconds of the whole frame.
    template <class Text>
    std::pair<double, double> frame(WGPUTextureView view, Text&& text) const {
        const auto start = Clock::now();
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(device_.get(), nullptr)};
        WGPURenderPassColorAttachment attachment{};
        attachment.view = view;
        attachment.loadOp = WGPULoadOp_Clear;
        attachment.storeOp = WGPUStoreOp_Store;
        attachment.clearValue = WGPUColor{0.08, 0.08, 0.12, 1.0};
        WGPURenderPassDescriptor descriptor{};
        descriptor.label = wgpu_string("Clear Pass");
        descriptor.colorAttachmentCount = 1;
        descriptor.colorAttachments = &attachment;
        GpuRenderPassEncoder pass{wgpuCommandEncoderBeginRenderPass(encoder.get(), &descriptor)};
        wgpuRenderPassEncoderEnd(pass.get());
        const auto text_start = Clock::now();
        text(encoder.get());
        const auto text_end = Clock::now();
        GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder.get(), nullptr)};
        const WGPUCommandBuffer raw = commands.get();
        wgpuQueueSubmit(queue_.get(), 1, &raw);
        const auto end = Clock::now();
        wait_idle();
        return {std::chrono::duration<double>(text_end - text_start).count(),
                std::chrono::duration<double>(end - start).count()};
    }

    void wait_idle() const {
        WGPUQueueWorkDoneCallbackInfo callback{};
        callback.mode = WGPUCallbackMode_WaitAnyOnly;
        callback.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void*, void*) {};
        wait_for_future(instance_.get(), wgpuQueueOnSubmittedWorkDone(queue_.get(), callback),
                        "the benchmark's queue");
    }

    // The texture as a binary PPM (BGRA bytes reordered to RGB).
    void save_ppm(WGPUTexture texture, const std::filesystem::path& path) const {
        const std::uint32_t width = wgpuTextureGetWidth(texture);
        const std::uint32_t height = wgpuTextureGetHeight(texture);
        const std::uint32_t row_bytes = (width * 4 + 255) / 256 * 256;
        WGPUBufferDescriptor buffer_descriptor{};
        buffer_descriptor.label = wgpu_string("Readback Buffer");
        buffer_descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
        buffer_descriptor.size = std::uint64_t{row_bytes} * height;
        GpuBuffer buffer{wgpuDeviceCreateBuffer(device_.get(), &buffer_descriptor)};
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(device_.get(), nullptr)};
        WGPUTexelCopyTextureInfo source{};
        source.texture = texture;
        WGPUTexelCopyBufferInfo destination{};
        destination.buffer = buffer.get();
        destination.layout.bytesPerRow = row_bytes;
        destination.layout.rowsPerImage = height;
        const WGPUExtent3D size{width, height, 1};
        wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &size);
        GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder.get(), nullptr)};
        const WGPUCommandBuffer raw = commands.get();
        wgpuQueueSubmit(queue_.get(), 1, &raw);

        WGPUBufferMapCallbackInfo callback{};
        callback.mode = WGPUCallbackMode_WaitAnyOnly;
        callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void*, void*) {
            if (status != WGPUMapAsyncStatus_Success) fatal("Mapping the readback buffer failed");
        };
        wait_for_future(instance_.get(),
                        wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, WGPU_WHOLE_MAP_SIZE,
                                           callback),
                        "the readback buffer");
        const auto* bytes = static_cast<const std::uint8_t*>(
            wgpuBufferGetConstMappedRange(buffer.get(), 0, WGPU_WHOLE_MAP_SIZE));
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        std::vector<char> row(std::size_t{width} * 3);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* texel = bytes + std::size_t{y} * row_bytes;
            for (std::uint32_t x = 0; x < width; ++x) {
                row[x * 3 + 0] = static_cast<char>(texel[x * 4 + 2]);
                row[x * 3 + 1] = static_cast<char>(texel[x * 4 + 1]);
                row[x * 3 + 2] = static_cast<char>(texel[x * 4 + 0]);
            }
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
        wgpuBufferUnmap(buffer.get());
    }

private:
    GpuInstance instance_;
    GpuAdapter adapter_;
    GpuDevice device_;
    GpuQueue queue_;
};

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

    Bench bench;
    for (const std::uint32_t height : {720u, 1080u, 2160u}) {
        const std::uint32_t width = height * 21 / 9;
        GpuTexture target = bench.main_target(width, height);
        GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
        const auto with_text = [&](TextRenderer& renderer) {
            return [&](WGPUCommandEncoder encoder) {
                draw_text_overlays(renderer, overlays, bench.device(), bench.queue(), encoder,
                                   view.get(), width, height, t);
            };
        };

        std::vector<double> baseline;
        for (int i = 0; i < kSteadyFrames; ++i) {
            baseline.push_back(bench.frame(view.get(), [](WGPUCommandEncoder) {}).second);
        }

        std::vector<double> first;
        for (int i = 0; i < kFirstFrames; ++i) {
            TextRenderer renderer(bench.device(), load_fonts(assets), width, height, kFormat);
            first.push_back(bench.frame(view.get(), with_text(renderer)).first);
        }

        TextRenderer renderer(bench.device(), load_fonts(assets), width, height, kFormat);
        bench.frame(view.get(), with_text(renderer));
        std::vector<double> steady;
        for (int i = 0; i < kSteadyFrames; ++i) {
            steady.push_back(bench.frame(view.get(), with_text(renderer)).first);
        }

        const double base = median(baseline);
        fmt::print(
            "{:>4}p: frame without text {:7.1f} us | text, first frame {:8.1f} us = {:6.2f} x "
            "baseline | text, steady state {:6.1f} us = {:5.2f} x baseline | {} glyph quads, "
            "glyph cache {}^2\n",
            height, base * 1e6, median(first) * 1e6, median(first) / base, median(steady) * 1e6,
            median(steady) / base, renderer.queued_glyph_count(), renderer.glyph_cache_side_px());
        if (!save_dir.empty()) {
            bench.save_ppm(target.get(), save_dir / fmt::format("text_{}.ppm", height));
        }
    }
    return 0;
}
