/*
 * Uploads finished mip chains into RGBA8 textures through one staging buffer that is reused across
 * levels and textures. For each level, prepare_staging makes room in the mapped buffer, the rows
 * go in padded to 256 bytes, and a buffer-to-texture copy is recorded at the current fill offset.
 * submit_copies unmaps and submits whenever room runs out and at the end of every upload, so the
 * next fill waits for the GPU by mapping again. upload_texture sizes the buffer to one whole
 * chain.
 */
#include "engine/textures/texture_upload.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "engine/gpu/gpu_future.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/error.h"

namespace {

// Buffer-to-texture copies need every row to start on this boundary.
constexpr std::uint64_t kCopyRowAlignment = 256;

std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
    // Rounds up to a multiple: align_up(400, 256) = 655 / 256 * 256 = 512.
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

void TextureUploader::prepare_staging(std::uint64_t level_bytes) {
    // A mapped buffer without room for this level has its recorded copies submitted first, which
    // also unmaps it.
    if (staging_.mapped != nullptr && staging_.size - used_ < level_bytes) submit_copies();
    // Reached with the buffer unmapped only: a mapped one either had room, so its size is at least
    // level_bytes, or was just submitted.
    if (staging_.buffer && staging_.size < level_bytes) {
        // Nothing recorded reads it any more (submitted just above, or never written).
        staging_ = Staging{};
    }
    if (!staging_.buffer) {
        WGPUBufferDescriptor descriptor{};
        descriptor.label = wgpu_string("Texture Staging");
        descriptor.usage = WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc;
        // A level larger than the default gets a buffer of its own size: a 4096 x 4096 level needs
        // 16384 * 4096 bytes = 64 MiB against the default 8 MiB.
        descriptor.size = std::max(staging_bytes_, level_bytes);
        // Created mapped, so the first fill needs no wait.
        descriptor.mappedAtCreation = WGPU_TRUE;
        staging_.buffer.reset(wgpuDeviceCreateBuffer(device_, &descriptor));
        staging_.size = descriptor.size;
    } else if (staging_.mapped == nullptr) {
        // Waits for the GPU to finish the copies that last read the buffer.
        const auto [status, message] = wait_for_callback<WGPUBufferMapCallbackInfo>(
            instance_.get(), "the texture staging buffer",
            [&](const WGPUBufferMapCallbackInfo& callback) {
                return wgpuBufferMapAsync(staging_.buffer.get(), WGPUMapMode_Write, 0,
                                          static_cast<size_t>(staging_.size), callback);
            });
        if (status != WGPUMapAsyncStatus_Success) {
            throw Error(fmt::format("Mapping the texture staging buffer failed: {}", message));
        }
    }
    if (staging_.mapped == nullptr) {
        staging_.mapped = static_cast<std::uint8_t*>(
            wgpuBufferGetMappedRange(staging_.buffer.get(), 0, static_cast<size_t>(staging_.size)));
        if (staging_.mapped == nullptr) throw Error("The texture staging buffer has no mapped range");
        used_ = 0;
    }
    if (!encoder_) {
        WGPUCommandEncoderDescriptor descriptor{};
        descriptor.label = wgpu_string("Texture Upload Encoder");
        encoder_.reset(wgpuDeviceCreateCommandEncoder(device_, &descriptor));
    }
}

void TextureUploader::submit_copies() {
    if (!encoder_) return;
    // WebGPU rejects a submit that uses a buffer still mapped, so the buffer is unmapped before
    // the commands are submitted.
    wgpuBufferUnmap(staging_.buffer.get());
    staging_.mapped = nullptr;
    WGPUCommandBufferDescriptor descriptor{};
    descriptor.label = wgpu_string("Texture Upload Commands");
    const GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder_.get(), &descriptor)};
    encoder_.reset();
    const WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(queue_, 1, &raw);
    // The next prepare_staging maps the buffer again and refills it from offset 0.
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
        // A 100-pixel-wide level has 400-byte rows padded to 512, so a 100 x 50 level takes 25600
        // staging bytes.
        const std::uint64_t padded_row_bytes = align_up(row_bytes, kCopyRowAlignment);
        // One copy per level: Dawn zeroes a level before a copy that covers only part of it.
        const std::uint64_t level_bytes = padded_row_bytes * image.height;
        prepare_staging(level_bytes);
        // used_ stays a multiple of 256, as every level_bytes is, so each level starts on the row
        // alignment.
        std::uint8_t* destination = staging_.mapped + used_;
        if (padded_row_bytes == row_bytes) {
            // Rows already aligned (widths that are multiples of 64) go in as one block; otherwise
            // each row is placed at its padded offset.
            std::memcpy(destination, image.pixels.data(), image.pixels.size());
        } else {
            for (std::uint32_t row = 0; row < image.height; ++row) {
                std::memcpy(destination + padded_row_bytes * row,
                            image.pixels.data() + row_bytes * row, row_bytes);
            }
        }

        WGPUTexelCopyBufferInfo from{};
        from.buffer = staging_.buffer.get();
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
    // Submitting per texture leaves the buffer unmapped, so the next upload's first level waits
    // until these copies are done.
    submit_copies();

    // Default settings (the texture's format and dimension, every level and layer); only the
    // label is ours.
    WGPUTextureViewDescriptor view{};
    view.label = wgpu_string(label);
    return GpuTextureView{wgpuTextureCreateView(texture.get(), &view)};
}

GpuTextureView upload_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                              const std::vector<RgbaImage>& levels) {
    // Just large enough for the whole chain: one staging buffer, filled once.
    std::uint64_t chain_bytes = 0;
    for (const RgbaImage& level : levels) {
        // Sums the padded size of every level: a 2 x 2 chain takes 512 + 256 = 768 bytes, and both
        // levels fit without a second fill.
        chain_bytes += align_up(level.row_bytes(), kCopyRowAlignment) * level.height;
    }
    TextureUploader uploader(device, queue, chain_bytes);
    return uploader.upload(label, levels);
}
