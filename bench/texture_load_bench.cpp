// What loading the demo's image textures costs over the work it cannot avoid.
//
// On the five shipped JPEGs (assets/textures, read as loose files so no unpacking is timed):
// - load_textures: read, decode, mip chain, upload, until the queue has finished the uploads; on
//   as many worker threads as the machine offers;
// - the same steps on one thread (decode_image, build_mip_chain, one TextureUploader);
// - the baseline: a plain libjpeg-turbo decode of the same bytes (default RGB output, one output
//   buffer reused, nothing else) plus the filter alone (the mip chains of already decoded
//   images), both on one thread;
// - for the breakdown: our decode to RGBA alone and the upload of finished chains alone.
// Each figure is given as wall time and as the process's CPU time (all threads, Dawn's and the
// driver's included): on a shared machine the wall time shows what start-up waits for, the CPU
// time what the work costs whatever else runs. Rounds alternate the order; figures are medians.
// Goal: load_textures at most 1.2x the baseline's wall time.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include <benchmark/benchmark.h>

#include "engine/gpu/gpu_device.h"
#include "engine/gpu/gpu_future.h"
#include "engine/textures/image_decode.h"
#include "engine/textures/load_textures.h"
#include "engine/textures/mip_chain.h"
#include "engine/textures/texture_upload.h"
#include "main/store/asset_store.h"
#include "main/base/logger.h"

namespace {

constexpr int kRounds = 9;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Figure {
    std::vector<double> wall_ms;
    std::vector<double> cpu_ms;

    template <class Pass>
    void time(const Pass& pass) {
        const double cpu_start = process_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        pass();
        wall_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        cpu_ms.push_back(process_cpu_ms() - cpu_start);
    }
    void clear() {
        wall_ms.clear();
        cpu_ms.clear();
    }
    double wall() const { return median(wall_ms); }
    double cpu() const { return median(cpu_ms); }
};

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        std::exit(EXIT_FAILURE);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The least a libjpeg-turbo user does to get the pixels: default settings, RGB out.
size_t plain_jpeg_decode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgb) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a failure exits: the files are known to be good
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const size_t row_bytes = size_t{info.output_width} * info.output_components;
    rgb.resize(row_bytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + row_bytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb.size();
}

void on_work_done(WGPUQueueWorkDoneStatus status, WGPUStringView, void* done, void*) {
    if (status != WGPUQueueWorkDoneStatus_Success) std::abort();
    *static_cast<bool*>(done) = true;
}

void wait_for_queue(WGPUInstance instance, WGPUQueue queue) {
    bool done = false;
    WGPUQueueWorkDoneCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = on_work_done;
    callback.userdata1 = &done;
    wait_for_future(instance, wgpuQueueOnSubmittedWorkDone(queue, callback), "the queue");
    if (!done) std::abort();
}

void print(const char* what, const Figure& figure, double wall_baseline, double cpu_baseline) {
    std::printf("%-38s %8.1f ms wall (x%.2f)  %8.1f ms CPU (x%.2f)\n", what, figure.wall(),
                figure.wall() / wall_baseline, figure.cpu(), figure.cpu() / cpu_baseline);
}

}  // namespace

int main() {
    install_logger();
    const std::filesystem::path root = LUMOX_SOURCE_DIR;
    const AssetStore store = AssetStore::from_directory(root);
    std::vector<std::string> names;
    for (const std::string& name : store.names()) {
        if (name.starts_with(kTextureAssetPrefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::vector<uint8_t>> files;
    size_t file_bytes = 0;
    for (const std::string& name : names) {
        files.push_back(read_file(root / name));
        file_bytes += files.back().size();
    }
    std::vector<RgbaImage> decoded;
    size_t pixels = 0;
    for (const auto& file : files) {
        decoded.push_back(*decode_image(file));
        pixels += size_t{decoded.back().width} * decoded.back().height;
    }
    std::vector<std::vector<RgbaImage>> chains;
    for (const RgbaImage& image : decoded) chains.push_back(build_mip_chain(image));

    const GpuInstance instance = create_gpu_instance();
    const GpuAdapter adapter = request_gpu_adapter(instance.get(), nullptr);
    const auto errors = std::make_shared<DeviceErrors>();
    const GpuDevice device = request_gpu_device(instance.get(), adapter.get(), errors);
    const GpuQueue queue{wgpuDeviceGetQueue(device.get())};

    Figure load, serial, plain_decode, filter, rgba_decode, upload;
    const auto load_pass = [&] {
        NamedTargets targets;
        load.time([&] {
            load_textures(store, device.get(), queue.get(), targets);
            wait_for_queue(instance.get(), queue.get());
        });
        if (targets.size() != files.size()) std::abort();
    };
    const auto serial_pass = [&] {
        NamedTargets targets;
        serial.time([&] {
            TextureUploader uploader(device.get(), queue.get());
            for (const std::string& name : names) {
                const auto bytes = store.read_bytes(name);
                const std::vector<RgbaImage> chain = build_mip_chain(*decode_image(*bytes));
                targets.insert_or_assign(name, uploader.upload(name, chain));
            }
            wait_for_queue(instance.get(), queue.get());
        });
    };
    const auto baseline_pass = [&] {
        std::vector<uint8_t> rgb;
        plain_decode.time([&] {
            for (const auto& file : files) benchmark::DoNotOptimize(plain_jpeg_decode(file, rgb));
        });
        filter.time([&] {
            for (const RgbaImage& image : decoded) {
                const std::vector<RgbaImage> chain = build_mip_chain(image);
                benchmark::DoNotOptimize(chain.back().pixels.data());
            }
        });
    };
    const auto breakdown_pass = [&] {
        rgba_decode.time([&] {
            for (const auto& file : files) benchmark::DoNotOptimize(decode_image(file)->pixels.data());
        });
        NamedTargets targets;
        upload.time([&] {
            TextureUploader uploader(device.get(), queue.get());
            for (size_t i = 0; i < chains.size(); ++i) {
                targets.insert_or_assign(names[i], uploader.upload(names[i], chains[i]));
            }
            wait_for_queue(instance.get(), queue.get());
        });
    };

    // Warm-up: page cache, allocator, Dawn's staging memory.
    load_pass();
    serial_pass();
    baseline_pass();
    breakdown_pass();
    for (Figure* figure : {&load, &serial, &plain_decode, &filter, &rgba_decode, &upload}) {
        figure->clear();
    }
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            baseline_pass();
            load_pass();
            serial_pass();
            breakdown_pass();
        } else {
            breakdown_pass();
            serial_pass();
            load_pass();
            baseline_pass();
        }
    }

    const double wall_baseline = plain_decode.wall() + filter.wall();
    const double cpu_baseline = plain_decode.cpu() + filter.cpu();
    std::printf("%zu JPEGs, %zu bytes, %.2f Mpixel at level 0; %u hardware threads; %d rounds "
                "(medians); ratios against the baseline\n",
                files.size(), file_bytes, static_cast<double>(pixels) / 1e6,
                std::thread::hardware_concurrency(), kRounds);
    std::printf("%-38s %8.1f ms wall          %8.1f ms CPU\n", "plain libjpeg-turbo decode",
                plain_decode.wall(), plain_decode.cpu());
    std::printf("%-38s %8.1f ms wall          %8.1f ms CPU\n", "triangle-filter mip chains alone",
                filter.wall(), filter.cpu());
    std::printf("%-38s %8.1f ms wall          %8.1f ms CPU\n", "baseline (decode + filter)",
                wall_baseline, cpu_baseline);
    print("  our decode to RGBA alone", rgba_decode, wall_baseline, cpu_baseline);
    print("  upload of finished chains alone", upload, wall_baseline, cpu_baseline);
    print("load_textures (goal: wall <= x1.2)", load, wall_baseline, cpu_baseline);
    print("same steps on one thread", serial, wall_baseline, cpu_baseline);
    return EXIT_SUCCESS;
}
