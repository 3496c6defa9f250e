// Render targets for GPU tests: small, so the software rasteriser keeps the suite fast. A test
// that asks for more lines stops at once, naming the size, rather than slowing everything down.
// Single-threaded, like the tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/gpu/headless_gpu.h"

inline constexpr uint32_t kMaxTestTargetLines = 270;

// HeadlessGpu::create_texture, limited to kMaxTestTargetLines lines.
GpuTexture create_test_target(const HeadlessGpu& gpu, uint32_t width, uint32_t height,
                              WGPUTextureFormat format,
                              WGPUTextureUsage usage = HeadlessGpu::kTargetUsage,
                              std::string_view label = "Test Target");
