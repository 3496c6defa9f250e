#include "engine/textures/texture_upload.h"

#include <cassert>
#include <cstdint>

#include "engine/gpu/webgpu_string.h"

GpuTextureView upload_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                              const std::vector<RgbaImage>& levels) {
    assert(!levels.empty());
    const RgbaImage& base = levels.front();

    WGPUTextureDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
    descriptor.dimension = WGPUTextureDimension_2D;
    descriptor.size = WGPUExtent3D{base.width, base.height, 1};
    descriptor.format = WGPUTextureFormat_RGBA8Unorm;
    descriptor.mipLevelCount = static_cast<uint32_t>(levels.size());
    descriptor.sampleCount = 1;
    const GpuTexture texture{wgpuDeviceCreateTexture(device, &descriptor)};

    for (uint32_t level = 0; level < levels.size(); ++level) {
        const RgbaImage& image = levels[level];
        WGPUTexelCopyTextureInfo destination{};
        destination.texture = texture.get();
        destination.mipLevel = level;
        destination.origin = WGPUOrigin3D{0, 0, 0};
        destination.aspect = WGPUTextureAspect_All;
        // Queue writes, unlike buffer-to-texture copies, take rows of any length, so the levels
        // go up without padding rows to 256 bytes.
        WGPUTexelCopyBufferLayout layout{};
        layout.offset = 0;
        layout.bytesPerRow = static_cast<uint32_t>(image.row_bytes());
        layout.rowsPerImage = image.height;
        const WGPUExtent3D size{image.width, image.height, 1};
        wgpuQueueWriteTexture(queue, &destination, image.pixels.data(), image.pixels.size(),
                              &layout, &size);
    }

    // Default settings (the texture's format and dimension, every level and layer); only the
    // label is ours.
    WGPUTextureViewDescriptor view{};
    view.label = wgpu_string(label);
    return GpuTextureView{wgpuTextureCreateView(texture.get(), &view)};
}
