// What loading the demo's image textures costs over the work it cannot avoid.
//
// Measured, on the five shipped JPEGs (assets/textures, read as loose files so no unpacking is
// timed):
// - load_textures: read, decode, mip chain, upload, and the queue finishing the uploads; on as
//   many worker threads as the machine offers;
// - the same steps on one thread (decode_image, build_mip_chain, upload_texture), for reference;
// - the baseline: a plain libjpeg-turbo decode of the same bytes (default RGB output, one row per
//   call, nothing else) plus the filter alone (the mip chains built from already decoded images).
// Rounds alternate the order; the figures are medians. Goal: load_textures at most 1.2x the
// baseline.
#include <algorithm>
#include <chrono>
#include <csetjmp>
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

#include "engine/gpu_device.h"
#include "engine/textures/image_decode.h"
#include "engine/textures/load_textures.h"
#include "engine/textures/mip_chain.h"
#include "engine/textures/texture_upload.h"
#include "main/asset_store.h"
#include "main/logger.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 9;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Pass>
double time_ms(const Pass& pass) {
    const auto start = Clock::now();
    pass();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

    const GpuInstance instance = create_gpu_instance();
    const GpuAdapter adapter = request_gpu_adapter(instance.get(), nullptr);
    const GpuDevice device = request_gpu_device(instance.get(), adapter.get());
    const GpuQueue queue{wgpuDeviceGetQueue(device.get())};

    std::vector<std::vector<RgbaImage>> chains;
    for (const RgbaImage& image : decoded) chains.push_back(build_mip_chain(image));

    std::vector<double> load_ms, returned_ms, serial_ms, decode_ms, filter_ms, rgba_ms, upload_ms,
        upload_returned_ms;
    const auto load_pass = [&] {
        NamedTargets targets;
        const auto start = Clock::now();
        load_textures(store, device.get(), queue.get(), targets);
        const auto returned = Clock::now();
        wait_for_queue(instance.get(), queue.get());
        const auto finished = Clock::now();
        returned_ms.push_back(std::chrono::duration<double, std::milli>(returned - start).count());
        load_ms.push_back(std::chrono::duration<double, std::milli>(finished - start).count());
        if (targets.size() != files.size()) std::abort();
    };
    const auto serial_pass = [&] {
        NamedTargets targets;
        serial_ms.push_back(time_ms([&] {
            for (size_t i = 0; i < names.size(); ++i) {
                const auto bytes = store.read_bytes(names[i]);
                const std::vector<RgbaImage> chain = build_mip_chain(*decode_image(*bytes));
                targets.insert_or_assign(names[i],
                                         upload_texture(device.get(), queue.get(), names[i], chain));
            }
            wait_for_queue(instance.get(), queue.get());
        }));
    };
    const auto baseline_pass = [&] {
        std::vector<uint8_t> rgb;
        decode_ms.push_back(time_ms([&] {
            for (const auto& file : files) benchmark::DoNotOptimize(plain_jpeg_decode(file, rgb));
        }));
        rgba_ms.push_back(time_ms([&] {
            for (const auto& file : files) benchmark::DoNotOptimize(decode_image(file)->pixels.data());
        }));
        NamedTargets targets;
        upload_ms.push_back(time_ms([&] {
            upload_returned_ms.push_back(time_ms([&] {
                for (size_t i = 0; i < chains.size(); ++i) {
                    targets.insert_or_assign(
                        names[i], upload_texture(device.get(), queue.get(), names[i], chains[i]));
                }
            }));
            wait_for_queue(instance.get(), queue.get());
        }));
        filter_ms.push_back(time_ms([&] {
            for (const RgbaImage& image : decoded) {
                const std::vector<RgbaImage> chain = build_mip_chain(image);
                benchmark::DoNotOptimize(chain.back().pixels.data());
            }
        }));
    };

    load_pass();  // warm-up: page cache, allocator, Dawn's staging memory
    serial_pass();
    baseline_pass();
    for (auto* figures : {&load_ms, &returned_ms, &serial_ms, &decode_ms, &filter_ms, &rgba_ms,
                          &upload_ms, &upload_returned_ms}) {
        figures->clear();
    }
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            baseline_pass();
            load_pass();
            serial_pass();
        } else {
            serial_pass();
            load_pass();
            baseline_pass();
        }
    }

    const double load = median(load_ms);
    const double serial = median(serial_ms);
    const double decode = median(decode_ms);
    const double filter = median(filter_ms);
    const double baseline = decode + filter;
    std::printf("%zu JPEGs, %zu bytes, %.2f Mpixel at level 0; %u hardware threads; %d rounds "
                "(medians)\n",
                files.size(), file_bytes, static_cast<double>(pixels) / 1e6,
                std::thread::hardware_concurrency(), kRounds);
    std::printf("plain libjpeg-turbo decode:         %8.2f ms\n", decode);
    std::printf("triangle-filter mip chains alone:   %8.2f ms\n", filter);
    std::printf("baseline (decode + filter):         %8.2f ms\n", baseline);
    std::printf("  our decode to RGBA alone:         %8.2f ms\n", median(rgba_ms));
    std::printf("  upload of finished chains:        %8.2f ms returned, %8.2f ms with the queue done\n",
                median(upload_returned_ms), median(upload_ms));
    std::printf("load_textures returned:             %8.2f ms  ratio %.3f (goal <= 1.2)\n",
                median(returned_ms), median(returned_ms) / baseline);
    std::printf("load_textures, queue done:          %8.2f ms  ratio %.3f\n", load, load / baseline);
    std::printf("same steps on one thread:           %8.2f ms  ratio %.3f\n", serial,
                serial / baseline);
    return EXIT_SUCCESS;
}
