#include "engine/textures/texture_upload.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "engine/gpu/gpu_future.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/fatal.h"

namespace {

// Buffer-to-texture copies need every row to start on this boundary.
constexpr std::uint64_t kCopyRowAlignment = 256;

std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

GpuInstance instance_of(WGPUDevice device) {
    const GpuAdapter adapter{wgpuDeviceGetAdapter(device)};
    return GpuInstance{wgpuAdapterGetInstance(adapter.get())};
}

}  // namespace

TextureUploader::TextureUploader(WGPUDevice device, WGPUQueue queue, std::uint64_t staging_bytes)
    : device_(device),
      queue_(queue),
      staging_bytes_(align_up(std::max<std::uint64_t>(staging_bytes, 1), kCopyRowAlignment)),
      instance_(instance_of(device)) {}

TextureUploader::~TextureUploader() = default;

void TextureUploader::prepare_current(std::uint64_t level_bytes) {
    Staging& staging = staging_[current_];
    const std::uint64_t needed = std::max(staging_bytes_, level_bytes);
    // Too small for the level: the caller has submitted what it recorded from it, if anything.
    if (staging.buffer && staging.size < needed) staging = Staging{};
    if (!staging.buffer) {
        WGPUBufferDescriptor descriptor{};
        descriptor.label = wgpu_string(current_ == 0 ? "Texture Staging 0" : "Texture Staging 1");
        descriptor.usage = WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc;
        descriptor.size = needed;
        descriptor.mappedAtCreation = WGPU_TRUE;
        staging.buffer.reset(wgpuDeviceCreateBuffer(device_, &descriptor));
        staging.size = needed;
    } else if (staging.mapped == nullptr) {
        // Waits for the GPU to finish the copies that last read this buffer.
        const auto [status, message] = wait_for_callback<WGPUBufferMapCallbackInfo>(
            instance_.get(), "a texture staging buffer",
            [&](const WGPUBufferMapCallbackInfo& callback) {
                return wgpuBufferMapAsync(staging.buffer.get(), WGPUMapMode_Write, 0,
                                          static_cast<size_t>(staging.size), callback);
            });
        if (status != WGPUMapAsyncStatus_Success) {
            fatal(fmt::format("Mapping a texture staging buffer failed: {}", message));
        }
    }
    if (staging.mapped == nullptr) {
        staging.mapped = static_cast<std::uint8_t*>(
            wgpuBufferGetMappedRange(staging.buffer.get(), 0, static_cast<size_t>(staging.size)));
        if (staging.mapped == nullptr) fatal("A texture staging buffer has no mapped range");
        used_ = 0;
    }
    if (!encoder_) {
        WGPUCommandEncoderDescriptor descriptor{};
        descriptor.label = wgpu_string("Texture Upload Encoder");
        encoder_.reset(wgpuDeviceCreateCommandEncoder(device_, &descriptor));
    }
}

void TextureUploader::submit_current() {
    if (!encoder_) return;
    Staging& staging = staging_[current_];
    wgpuBufferUnmap(staging.buffer.get());
    staging.mapped = nullptr;
    WGPUCommandBufferDescriptor descriptor{};
    descriptor.label = wgpu_string("Texture Upload Commands");
    const GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder_.get(), &descriptor)};
    encoder_.reset();
    const WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(queue_, 1, &raw);
    current_ = 1 - current_;
    used_ = 0;
}

GpuTextureView TextureUploader::upload(std::string_view label,
                                       const std::vector<RgbaImage>& levels) {
    assert(!levels.empty());
    const RgbaImage& base = levels.front();

    WGPUTextureDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
    descriptor.dimension = WGPUTextureDimension_2D;
    descriptor.size = WGPUExtent3D{base.width, base.height, 1};
    descriptor.format = WGPUTextureFormat_RGBA8Unorm;
    descriptor.mipLevelCount = static_cast<std::uint32_t>(levels.size());
    descriptor.sampleCount = 1;
    const GpuTexture texture{wgpuDeviceCreateTexture(device_, &descriptor)};

    for (std::uint32_t level = 0; level < levels.size(); ++level) {
        const RgbaImage& image = levels[level];
        const std::uint64_t row_bytes = image.row_bytes();
        const std::uint64_t padded_row_bytes = align_up(row_bytes, kCopyRowAlignment);
        // One copy per level: Dawn zeroes a level before a copy that covers only part of it.
        const std::uint64_t level_bytes = padded_row_bytes * image.height;
        const Staging& full = staging_[current_];
        if (full.mapped != nullptr && full.size - used_ < level_bytes) submit_current();
        prepare_current(level_bytes);
        Staging& staging = staging_[current_];
        std::uint8_t* destination = staging.mapped + used_;
        if (padded_row_bytes == row_bytes) {
            std::memcpy(destination, image.pixels.data(), image.pixels.size());
        } else {
            for (std::uint32_t row = 0; row < image.height; ++row) {
                std::memcpy(destination + padded_row_bytes * row,
                            image.pixels.data() + row_bytes * row, row_bytes);
            }
        }

        WGPUTexelCopyBufferInfo from{};
        from.buffer = staging.buffer.get();
        from.layout.offset = used_;
        from.layout.bytesPerRow = static_cast<std::uint32_t>(padded_row_bytes);
        from.layout.rowsPerImage = image.height;
        WGPUTexelCopyTextureInfo to{};
        to.texture = texture.get();
        to.mipLevel = level;
        to.aspect = WGPUTextureAspect_All;
        const WGPUExtent3D size{image.width, image.height, 1};
        wgpuCommandEncoderCopyBufferToTexture(encoder_.get(), &from, &to, &size);
        used_ += level_bytes;
    }
    submit_current();

    // Default settings (the texture's format and dimension, every level and layer); only the
    // label is ours.
    WGPUTextureViewDescriptor view{};
    view.label = wgpu_string(label);
    return GpuTextureView{wgpuTextureCreateView(texture.get(), &view)};
}

GpuTextureView upload_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                              const std::vector<RgbaImage>& levels) {
    TextureUploader uploader(device, queue);
    return uploader.upload(label, levels);
}
