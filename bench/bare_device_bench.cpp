// Prints how long a bare Dawn device takes to create in a fresh process: instance, adapter
// (no surface) and device with the default limits, in milliseconds. The start-up benchmark runs
// it beside the demo as the baseline the demo's own start-up is compared with.
#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/gpu/gpu_device.h"
#include "main/base/logger.h"

int main() {
    install_logger();  // errors only by default: stdout carries just the figure
    const auto start = std::chrono::steady_clock::now();
    GpuInstance instance = create_gpu_instance();
    GpuAdapter adapter = request_gpu_adapter(instance.get(), nullptr);
    GpuDevice device =
        request_gpu_device(instance.get(), adapter.get(), std::make_shared<DeviceErrors>());
    const auto end = std::chrono::steady_clock::now();
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return device ? 0 : 1;
}
