// Figures for the export, printed:
// - wall time per frame of a whole MP4 export (frame loop, encoding thread, H.264 + AAC) against
//   the time per frame of rendering and reading back the same synthetic frames alone, both in
//   this run: the ratio shows how much of the encoding stays hidden behind the rendering
//   (goal: at most 1.15). Two sources: one that behaves like a GPU (each frame takes a fixed
//   time on a device queue and no CPU, so the encoder has the cores to itself), and one that
//   draws on the CPU like lavapipe, where rendering and encoding share the cores;
// - the peak resident memory while exporting 5 s and 30 s of frames (sampled from
//   /proc/self/status), which must not grow with the length exported;
// - the first comparison again with the demo's own renderer as the source (alone with the
//   argument "real").
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "export/export_pipeline.h"
#include "export/gpu_frame_source.h"
#include "export/video_file_writer.h"
#include "main/music/sound_decoder.h"
#include "main/scene/scene.h"
#include "main/store/asset_store.h"
#include "support/synthetic_frames.h"
#include "support/synthetic_wav.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFps = 60;
constexpr FrameFormat kFormat{336, 144, PixelOrder::bgra};  // 21:9
constexpr int kWorkPerPixel = 8;
constexpr double kMusicSeconds = 31.0;

// A 16-bit stereo WAV of a slow sine, long enough for every run.
std::vector<std::uint8_t> music_wav(double seconds) {
    return make_wav(44100, 2, seconds, [](std::int64_t frame, int) {
        return 0.25 * std::sin(static_cast<double>(frame) * 2.0 * M_PI * 220.0 / 44100.0);
    });
}

std::unique_ptr<Sound> music(double seconds) {
    SoundDecoder::Opened opened = SoundDecoder::open(music_wav(seconds));
    if (!opened.decoder) {
        std::fprintf(stderr, "cannot decode the bench's WAV: %s\n", opened.error.c_str());
        std::exit(1);
    }
    return std::move(opened.decoder);
}

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Samples the resident size every 5 ms while it lives; peak() is the largest seen.
class RssSampler {
public:
    RssSampler() : thread_([this] {
        while (!stop_) {
            peak_ = std::max(peak_.load(), rss_kib());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }) {}
    ~RssSampler() {
        stop_ = true;
        thread_.join();
    }
    long peak() const { return peak_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// The synthetic plasma with a GPU's timing: render() queues the frame on a device that finishes
// one frame every `device_ms` after the previous one, read_back() sleeps until it is done and
// copies it. The pictures are drawn beforehand, so the CPU is as idle as it would be beside a GPU.
class DeviceTimedSource final : public FrameSource {
public:
    DeviceTimedSource(double device_ms, std::int64_t frames)
        : device_time_(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double, std::milli>(device_ms))) {
        for (std::int64_t n = 0; n < frames; ++n) {
            pictures_.push_back(draw_synthetic_frame(kFormat, static_cast<double>(n) / kFps, 1));
        }
    }

    FrameFormat format() const override { return kFormat; }
    void render(int slot, double demo_seconds) override {
        const auto s = static_cast<std::size_t>(slot);
        picture_of_slot_[s] = static_cast<std::size_t>(std::llround(demo_seconds * kFps));
        device_free_at_ = std::max(device_free_at_, Clock::now()) + device_time_;
        ready_at_[s] = device_free_at_;
    }
    void read_back(int slot, std::span<std::uint8_t> out) override {
        const auto s = static_cast<std::size_t>(slot);
        std::this_thread::sleep_until(ready_at_[s]);
        const std::vector<std::uint8_t>& picture = pictures_.at(picture_of_slot_[s]);
        std::copy(picture.begin(), picture.end(), out.begin());
    }

private:
    Clock::duration device_time_;
    std::vector<std::vector<std::uint8_t>> pictures_;
    Clock::time_point device_free_at_{};
    std::array<Clock::time_point, kSlots> ready_at_{};
    std::array<std::size_t, kSlots> picture_of_slot_{};
};

// 0 device milliseconds: the CPU-drawn source with kWorkPerPixel.
std::unique_ptr<FrameSource> make_source(double device_ms, std::int64_t frames) {
    if (device_ms > 0) return std::make_unique<DeviceTimedSource>(device_ms, frames);
    return std::make_unique<SyntheticFrameSource>(kFormat, kWorkPerPixel);
}

double render_only_seconds(std::int64_t frames, double device_ms) {
    const std::unique_ptr<FrameSource> made = make_source(device_ms, frames);
    FrameSource& source = *made;
    std::vector<std::uint8_t> pixels(kFormat.frame_bytes());
    const Clock::time_point start = Clock::now();
    for (std::int64_t n = 0; n < frames; ++n) {
        const int slot = static_cast<int>(n % FrameSource::kSlots);
        source.render(slot, static_cast<double>(n) / kFps);
        source.read_back(slot, pixels);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `pipeline_cpu_seconds`, if given, gets the process CPU time of the frame loop alone (no writer
// set-up or finish).
ExportRun export_seconds(const fs::path& target, double seconds, FrameSource& source,
                         double from = 0.0, double* pipeline_cpu_seconds = nullptr) {
    // One length of music for every run, so the input in memory (the WAV bytes) is the same
    // whatever the length exported.
    std::unique_ptr<Sound> soundtrack = music(kMusicSeconds);
    VideoFileWriter::Settings settings;
    settings.target = target;
    settings.format = kFormat;
    settings.fps = kFps;
    VideoFileWriter writer(settings, *soundtrack);
    const std::atomic<bool> never{false};
    const double cpu_start = process_cpu_seconds();
    const ExportRun run =
        run_export_pipeline(source, writer, frame_range(from, from + seconds, kFps), kFps,
                            {never, nullptr});
    if (pipeline_cpu_seconds != nullptr) *pipeline_cpu_seconds = process_cpu_seconds() - cpu_start;
    writer.finish();
    return run;
}

void print_split(const ExportRun& run) {
    fmt::print("  split: render {:.2f} s, read-back {:.2f} s, convert {:.2f} s, encode {:.2f} s, "
               "waited for the encoder {:.2f} s, wall {:.2f} s\n",
               run.seconds.render, run.seconds.read_back, run.seconds.convert, run.seconds.encode,
               run.waiting_for_encoder_seconds, run.wall_seconds);
}

}  // namespace

int main(int argc, char** argv) {
    // "real": only the comparison on the demo's renderer.
    const bool real_only = argc > 1 && std::string_view(argv[1]) == "real";
    const fs::path dir = fs::temp_directory_path() / fmt::format("lumox_export_bench_{}", getpid());
    fs::create_directories(dir);

    fmt::print("Export of {}x{} synthetic frames at {} fps, H.264 CRF 18 + AAC in MP4\n",
               kFormat.width, kFormat.height, kFps);

    if (!real_only) {
        // Memory first, before the speed runs leave freed memory in the heap: the same export at two
        // lengths, cheap frames so the long one stays quick.
        // A short export first, so that neither measured run pays for the heap and libraries
        // warming up.
        {
            SyntheticFrameSource source(kFormat);
            export_seconds(dir / "memory.mp4", 1.0, source);
        }
        long peaks[2] = {};
        const double lengths[2] = {5.0, 30.0};
        for (int i = 0; i < 2; ++i) {
            SyntheticFrameSource source(kFormat);
            const RssSampler sampler;
            export_seconds(dir / "memory.mp4", lengths[i], source);
            peaks[i] = sampler.peak();
        }
        fmt::print("peak RSS exporting {:.0f} s: {:.1f} MiB; exporting {:.0f} s: {:.1f} MiB = {:.2f}x "
                   "(goal: independent of the length)\n",
                   lengths[0], static_cast<double>(peaks[0]) / 1024.0, lengths[1],
                   static_cast<double>(peaks[1]) / 1024.0,
                   static_cast<double>(peaks[1]) / static_cast<double>(peaks[0]));

        constexpr double kSeconds = 4.0;
        const auto frames = static_cast<std::int64_t>(kSeconds * kFps);
        struct Case {
            const char* what;
            double device_ms;
        };
        for (const Case c : {Case{"GPU-like source, 16 ms of device time per frame", 16.0},
                             Case{"CPU-drawn source (rendering shares the cores, as on lavapipe)", 0.0}}) {
            // Interleaved, best of two each, so both see the same load from the rest of the machine.
            double render_best = 1e30;
            double export_best = 1e30;
            ExportRun best_run;
            for (int round = 0; round < 2; ++round) {
                render_best = std::min(render_best, render_only_seconds(frames, c.device_ms));
                const std::unique_ptr<FrameSource> source = make_source(c.device_ms, frames);
                const ExportRun run = export_seconds(dir / "speed.mp4", kSeconds, *source);
                if (run.wall_seconds < export_best) {
                    export_best = run.wall_seconds;
                    best_run = run;
                }
            }
            const double render_ms = render_best / static_cast<double>(frames) * 1e3;
            const double export_ms = export_best / static_cast<double>(frames) * 1e3;
            fmt::print("{}:\n", c.what);
            fmt::print("  render + read-back only: {:.2f} ms per frame (baseline)\n", render_ms);
            fmt::print("  whole export:            {:.2f} ms per frame = {:.2f}x the baseline "
                       "(goal <= 1.15x)\n",
                       export_ms, export_ms / render_ms);
            print_split(best_run);
        }
    }

    // The demo's renderer on this machine's device (lavapipe here): the same comparison for the
    // real frames, one second from the middle of a phase, at the same size (--res 144).
    {
        AssetStore assets;
        insert_embedded_assets(assets);
        const SceneConfig scene = load_scene(assets);
        GpuFrameSource source(RenderSize(kFormat.height), assets, scene);
        const double from = 24.0;
        const auto real_frames = static_cast<std::int64_t>(kFps);
        std::vector<std::uint8_t> pixels(kFormat.frame_bytes());
        double render_best = 1e30;
        double export_best = 1e30;
        double render_cpu = 0.0;
        double export_cpu = 0.0;
        ExportRun best_run;
        for (int round = 0; round < 2; ++round) {
            const Clock::time_point start = Clock::now();
            const double cpu_start = process_cpu_seconds();
            for (std::int64_t n = 0; n < real_frames; ++n) {
                const int slot = static_cast<int>(n % FrameSource::kSlots);
                source.render(slot, from + static_cast<double>(n) / kFps);
                source.read_back(slot, pixels);
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (seconds < render_best) {
                render_best = seconds;
                render_cpu = process_cpu_seconds() - cpu_start;
            }
            double pipeline_cpu = 0.0;
            const ExportRun run = export_seconds(dir / "real.mp4", 1.0, source, from, &pipeline_cpu);
            if (run.wall_seconds < export_best) {
                export_best = run.wall_seconds;
                export_cpu = pipeline_cpu;
                best_run = run;
            }
        }
        const double render_ms = render_best / static_cast<double>(real_frames) * 1e3;
        const double export_ms = export_best / static_cast<double>(real_frames) * 1e3;
        fmt::print("The demo's renderer ({}x{}, {} s from {} s):\n", kFormat.width, kFormat.height,
                   1, from);
        fmt::print("  render + read-back only: {:.2f} ms per frame (baseline)\n", render_ms);
        fmt::print("  whole export:            {:.2f} ms per frame = {:.2f}x the baseline "
                   "(goal <= 1.15x)\n",
                   export_ms, export_ms / render_ms);
        // Near 2 cores' worth of CPU per wall second, rendering alone already fills this
        // machine, and the encoder's CPU time can only add to the wall time.
        fmt::print("  process CPU time per frame: render + read-back {:.2f} ms ({:.2f} cores), "
                   "whole export {:.2f} ms ({:.2f} cores; the frame loop, without the writer's "
                   "set-up and finish)\n",
                   render_cpu / static_cast<double>(real_frames) * 1e3, render_cpu / render_best,
                   export_cpu / static_cast<double>(real_frames) * 1e3, export_cpu / export_best);
        print_split(best_run);
    }

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
