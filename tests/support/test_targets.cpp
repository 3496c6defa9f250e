/*
 * Puts a height check in front of HeadlessGpu::create_texture: a taller request throws an Error
 * naming the limit and the height before any texture is made, and the width is not checked.
 */
#include "support/test_targets.h"

#include <fmt/format.h>

#include "main/base/error.h"

GpuTexture create_test_target(const HeadlessGpu& gpu, uint32_t width, uint32_t height,
                              WGPUTextureFormat format, WGPUTextureUsage usage,
                              std::string_view label) {
    if (height > kMaxTestTargetLines) {
        throw Error(fmt::format("Test targets are limited to {} lines, asked for {}",
                                kMaxTestTargetLines, height));
    }
    return gpu.create_texture(width, height, format, usage, label);
}
