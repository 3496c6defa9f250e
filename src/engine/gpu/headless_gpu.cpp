/*
 * Gives tests a GPU with no window: an instance, any adapter, a device and its queue. It adds
 * texture upload and readback, WGSL compilation and validation capture. Readback copies a texture
 * into a mappable buffer whose rows are padded to 256 bytes, blocks on the map callback, then
 * strips the padding; uploads go through the queue with tight rows. Errors the device's callbacks
 * record show up at the check() that submit and wait_idle run.
 */
#include "engine/gpu/headless_gpu.h"

#include <cstring>

#include <fmt/format.h>

#include "engine/gpu/gpu_device.h"
#include "engine/gpu/gpu_future.h"
#include "engine/gpu/texture_format_name.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/error.h"

namespace {

// copyTextureToBuffer needs every row to start on a multiple of 256 bytes.
constexpr uint32_t kCopyRowAlignment = 256;

// Rounds up to a multiple: align_up(400, 256) is (400 + 255) / 256 * 256 = 512.
uint32_t align_up(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Mip level 0 of a texture as tight rows of texels.
struct TightRows {
    uint32_t width = 0;
    uint32_t height = 0;
    // The width times the texel size, with no padding.
    uint32_t row_bytes = 0;
    std::string format_name;
};

// Throws for formats bytes_per_texel does not know; `operation` names the caller for the message.
TightRows tight_rows_of(WGPUTexture texture, std::string_view operation) {
    const WGPUTextureFormat format = wgpuTextureGetFormat(texture);
    const uint32_t texel_bytes = bytes_per_texel(format);
    // Zero is bytes_per_texel's answer for a format it does not list.
    if (texel_bytes == 0) {
        throw Error(fmt::format("{} cannot handle {}", operation, describe_texture_format(format)));
    }
    const uint32_t width = wgpuTextureGetWidth(texture);
    // For example, a 100-wide RGBA8Unorm texture has 100 * 4 = 400 row bytes.
    return {width, wgpuTextureGetHeight(texture), width * texel_bytes,
            describe_texture_format(format)};
}

}  // namespace

// Texel sizes for the formats that readback and upload handle. Every other format gets 0, which
// tight_rows_of turns into an Error.
uint32_t bytes_per_texel(WGPUTextureFormat format) {
    switch (format) {
        case WGPUTextureFormat_R8Unorm: return 1;
        case WGPUTextureFormat_RG8Unorm:
        case WGPUTextureFormat_R16Float: return 2;
        case WGPUTextureFormat_RGBA8Unorm:
        case WGPUTextureFormat_RGBA8UnormSrgb:
        case WGPUTextureFormat_BGRA8Unorm:
        case WGPUTextureFormat_BGRA8UnormSrgb:
        case WGPUTextureFormat_RGB10A2Unorm:
        case WGPUTextureFormat_R32Float: return 4;
        case WGPUTextureFormat_RGBA16Float:
        case WGPUTextureFormat_RG32Float: return 8;
        case WGPUTextureFormat_RGBA32Float: return 16;
        default: return 0;
    }
}

// Each step takes the previous one's handle. The adapter is requested without a surface, so any
// adapter qualifies.
HeadlessGpu::HeadlessGpu()
    : errors_(std::make_shared<DeviceErrors>()),
      instance_(create_gpu_instance()),
      adapter_(request_gpu_adapter(instance_.get(), nullptr)),
      device_(request_gpu_device(instance_.get(), adapter_.get(), errors_)),
      queue_(wgpuDeviceGetQueue(device_.get())) {}

void HeadlessGpu::check() const { errors_->check(); }

// Reads the flag only; unlike GpuContext, it pumps no instance events first.
bool HeadlessGpu::device_lost() const { return errors_->lost(); }

std::optional<std::string> HeadlessGpu::first_error() const { return errors_->first(); }

GpuTexture HeadlessGpu::create_texture(uint32_t width, uint32_t height, WGPUTextureFormat format,
                                       WGPUTextureUsage usage, std::string_view label) const {
    WGPUTextureDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.usage = usage;
    descriptor.dimension = WGPUTextureDimension_2D;
    descriptor.size = WGPUExtent3D{width, height, 1};
    descriptor.format = format;
    // The result is not checked here. A refused descriptor goes to the device's error callback and
    // is thrown by the next check().
    return GpuTexture{wgpuDeviceCreateTexture(device_.get(), &descriptor)};
}

std::vector<uint8_t> HeadlessGpu::read_texture(WGPUTexture texture) const {
    const auto [width, height, row_bytes, format_name] = tight_rows_of(texture, "read_texture");
    // For example, 400 row bytes pad to 512; with a height of 50 the buffer holds 512 * 50 = 25600
    // bytes.
    const uint32_t padded_row_bytes = align_up(row_bytes, kCopyRowAlignment);
    // Computed in 64 bits so that a large texture does not wrap the product.
    const uint64_t buffer_bytes = uint64_t{padded_row_bytes} * height;

    WGPUBufferDescriptor buffer_descriptor{};
    buffer_descriptor.label = wgpu_string("Readback Buffer");
    // MapRead lets the CPU map the buffer; CopyDst lets the copy fill it.
    buffer_descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    buffer_descriptor.size = buffer_bytes;
    GpuBuffer buffer{wgpuDeviceCreateBuffer(device_.get(), &buffer_descriptor)};

    GpuCommandEncoder encoder = create_encoder("Readback Encoder");
    WGPUTexelCopyTextureInfo source{};
    source.texture = texture;
    WGPUTexelCopyBufferInfo destination{};
    destination.buffer = buffer.get();
    destination.layout.bytesPerRow = padded_row_bytes;
    destination.layout.rowsPerImage = height;
    const WGPUExtent3D size{width, height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &size);
    // Submitting runs check(), so any error recorded so far throws before the map is requested.
    submit(std::move(encoder));

    // Blocks until the map completes; the map is delivered only after the submitted copy that uses
    // the buffer has run.
    const auto [status, message] = wait_for_callback<WGPUBufferMapCallbackInfo>(
        instance_.get(), "the readback buffer", [&](const WGPUBufferMapCallbackInfo& callback) {
            return wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0,
                                      static_cast<size_t>(buffer_bytes), callback);
        });
    if (status != WGPUMapAsyncStatus_Success) {
        check();  // a lost device says more than the mapping it failed
        throw Error(fmt::format("Mapping the readback buffer failed: {}", message));
    }

    const auto* bytes = static_cast<const uint8_t*>(
        wgpuBufferGetConstMappedRange(buffer.get(), 0, static_cast<size_t>(buffer_bytes)));
    if (bytes == nullptr) throw Error("The readback buffer has no mapped range");
    // The tight result: 400 * 50 = 20000 bytes for the example above.
    std::vector<uint8_t> texels(size_t{row_bytes} * height);
    for (uint32_t y = 0; y < height; ++y) {
        // Copies row_bytes from each row and skips that row's padding in the mapped range.
        std::memcpy(texels.data() + size_t{y} * row_bytes, bytes + size_t{y} * padded_row_bytes,
                    row_bytes);
    }
    // Unmapped once the rows are copied, since the mapped pointer is invalid afterwards.
    wgpuBufferUnmap(buffer.get());
    return texels;
}

void HeadlessGpu::write_texture(WGPUTexture texture, std::span<const uint8_t> texels) const {
    const auto [width, height, row_bytes, format_name] = tight_rows_of(texture, "write_texture");
    // The size must match exactly: a 100 x 50 RGBA8Unorm texture needs 20000 bytes, with no row
    // padding.
    if (texels.size() != size_t{row_bytes} * height) {
        throw Error(fmt::format("write_texture got {} bytes for a {} x {} texture of {}",
                                texels.size(), width, height, format_name));
    }
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = texture;
    WGPUTexelCopyBufferLayout layout{};
    // Queue writes take tight rows; the 256-byte row rule applies only to texture-to-buffer
    // copies.
    layout.bytesPerRow = row_bytes;
    layout.rowsPerImage = height;
    const WGPUExtent3D size{width, height, 1};
    wgpuQueueWriteTexture(queue_.get(), &destination, texels.data(), texels.size(), &layout, &size);
}

WgslCompileResult HeadlessGpu::compile_wgsl(std::string_view code, std::string_view label) const {
    WgslCompileResult result;
    // The module is made inside a validation scope. A shader that fails to compile therefore
    // leaves its text in error instead of reaching the uncaptured-error callback.
    result.error = validation_error_of([&] {
        WGPUShaderSourceWGSL source{};
        source.code = wgpu_string(code);
        WGPUShaderModuleDescriptor descriptor{};
        descriptor.nextInChain = &source.chain;
        descriptor.label = wgpu_string(label);
        result.module.reset(wgpuDeviceCreateShaderModule(device_.get(), &descriptor));
    });
    return result;
}

std::string HeadlessGpu::validation_error_of(const std::function<void()>& work) const {
    // Only validation errors are caught; out-of-memory and internal ones still go to the device's
    // callback.
    wgpuDevicePushErrorScope(device_.get(), WGPUErrorFilter_Validation);
    work();
    auto [status, type, message] = wait_for_callback<WGPUPopErrorScopeCallbackInfo>(
        instance_.get(), "an error scope", [&](const WGPUPopErrorScopeCallbackInfo& callback) {
            return wgpuDevicePopErrorScope(device_.get(), callback);
        });
    if (status != WGPUPopErrorScopeStatus_Success) {
        throw Error(fmt::format("Popping an error scope failed: {}", message));
    }
    // An empty string means no error, so the branch below never returns an empty string for a real
    // error.
    if (type == WGPUErrorType_NoError) return {};
    // Dawn can report an error without text; the caller must still see that one happened.
    return message.empty() ? std::string(error_type_name(type)) + " error" : message;
}

GpuCommandEncoder HeadlessGpu::create_encoder(std::string_view label) const {
    WGPUCommandEncoderDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    return GpuCommandEncoder{wgpuDeviceCreateCommandEncoder(device_.get(), &descriptor)};
}

void HeadlessGpu::submit(GpuCommandEncoder encoder) const {
    WGPUCommandBufferDescriptor descriptor{};
    descriptor.label = wgpu_string("Headless Commands");
    // The encoder is finished and records nothing more; its handle is released when this function
    // returns.
    GpuCommandBuffer commands{wgpuCommandEncoderFinish(encoder.get(), &descriptor)};
    const WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(queue_.get(), 1, &raw);
    // Throws the first error the device has recorded so far.
    check();
}

void HeadlessGpu::wait_idle() const {
    wait_for_queue_idle(instance_.get(), queue_.get());
    check();
}
