/*
 * Builds a windowless device, render kit, music analysis and Show at the render size, then two
 * offscreen targets, each with its own readback buffer. render() records the frame and a copy into
 * the slot's buffer and submits without waiting. read_back() maps that buffer and strips the row
 * padding into the caller's span. A slot's buffer is unmapped before the next render() copies into
 * it.
 */
#include "export/gpu_frame_source.h"

#include <cstring>

#include <fmt/format.h>

#include "engine/gpu/gpu_future.h"
#include "engine/gpu/headless_gpu.h"
#include "engine/gpu/webgpu_string.h"
#include "engine/render/music_inputs.h"
#include "engine/render/render_kit.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_rebuild.h"
#include "engine/render/show.h"
#include "main/base/error.h"
#include "main/music/music_analysis.h"

namespace {

// Texture-to-buffer copies need rows on this boundary.
constexpr std::uint32_t kCopyRowAlignment = 256;

}  // namespace

GpuFrameSource::GpuFrameSource(RenderSize render_size, const AssetStore& assets,
                               const SceneConfig& scene)
    : gpu_(std::make_unique<HeadlessGpu>()) {
    // Asked before the kit, which would end the program on it: here it is the caller's to report.
    if (auto error = render_size.fits_error(gpu_->device())) throw RenderSizeError(*error);
    kit_ = std::make_unique<RenderKit>(
        RenderDesc{gpu_->device(), gpu_->queue(), kFormat, render_size});
    std::string analysis_error;
    // Analysis starts at demo time 0. A non-empty error text means it failed, and the set-up stops
    // before any show exists.
    music_analysis_ = start_music_analysis(assets, scene, 0.0, analysis_error);
    if (!analysis_error.empty()) throw Error(analysis_error);
    show_ = build_show(gpu_->instance(), *kit_, assets, scene,
                       RendererBuildOptions{.music_analysis = music_analysis_.get()});
    gpu_->check();
    const std::uint32_t render_width = render_size.width();
    const std::uint32_t render_height = render_size.height();
    format_ = FrameFormat{render_width, render_height, PixelOrder::bgra};
    const auto row_bytes = static_cast<std::uint32_t>(format_.row_bytes());
    // Rounds the row up to a multiple of 256. A width of 1000 gives 4000 bytes, padded to 4096; a
    // width of 1920 gives 7680 bytes, already a multiple, so no padding.
    padded_row_bytes_ = (row_bytes + kCopyRowAlignment - 1) / kCopyRowAlignment * kCopyRowAlignment;

    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        slot.target = gpu_->create_texture(
            render_width, render_height, kFormat,
            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc,
            fmt::format("Export Target {}", i));
        // A default view of the whole texture, which encode_frame draws into.
        slot.view = GpuTextureView{wgpuTextureCreateView(slot.target.get(), nullptr)};
        const std::string label = fmt::format("Export Readback {}", i);
        WGPUBufferDescriptor buffer{};
        buffer.label = wgpu_string(label);
        buffer.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
        // Sized with the padded rows, since the copy writes padded_row_bytes_ per row.
        buffer.size = std::uint64_t{padded_row_bytes_} * render_height;
        slot.readback = GpuBuffer{wgpuDeviceCreateBuffer(gpu_->device(), &buffer)};
    }
}

Renderer& GpuFrameSource::renderer() { return show_->renderer(); }

GpuFrameSource::~GpuFrameSource() {
    // The show's and the kit's objects go before the device that made them.
    show_.reset();
    // Explicit resets fix the order (show before kit), whatever the members' declaration order.
    kit_.reset();
}

void GpuFrameSource::render(int slot_index, double demo_seconds) {
    Slot& slot = slots_[static_cast<std::size_t>(slot_index)];
    GpuCommandEncoder encoder = gpu_->create_encoder("Export Frame Encoder");
    show_->renderer().encode_frame(encoder.get(), static_cast<float>(demo_seconds),
                                   {slot.view.get(), format_.width, format_.height});
    WGPUTexelCopyTextureInfo source{};
    source.texture = slot.target.get();
    WGPUTexelCopyBufferInfo destination{};
    destination.buffer = slot.readback.get();
    destination.layout.bytesPerRow = padded_row_bytes_;
    destination.layout.rowsPerImage = format_.height;
    const WGPUExtent3D size{format_.width, format_.height, 1};
    // The copy is recorded in the same encoder as the frame, so one submission both draws and
    // copies.
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &size);
    gpu_->submit(std::move(encoder));
    // frames_submitted_ counts every render. An unset optional never compares equal, so the device
    // is destroyed only in tests. With lose_device_after(3), the third render submits and then
    // destroys the device.
    if (++frames_submitted_ == lose_device_after_) wgpuDeviceDestroy(gpu_->device());
}

void GpuFrameSource::read_back(int slot_index, std::span<std::uint8_t> out) {
    Slot& slot = slots_[static_cast<std::size_t>(slot_index)];
    const std::size_t buffer_bytes = std::size_t{padded_row_bytes_} * format_.height;
    // Maps the whole padded buffer and blocks until the map callback reports its status.
    const auto [status, message] = wait_for_callback<WGPUBufferMapCallbackInfo>(
        gpu_->instance(), "an export readback buffer",
        [&](const WGPUBufferMapCallbackInfo& callback) {
            return wgpuBufferMapAsync(slot.readback.get(), WGPUMapMode_Read, 0, buffer_bytes,
                                      callback);
        });
    if (status != WGPUMapAsyncStatus_Success) {
        // A lost device says more than the mapping it failed; its callback comes with the
        // instance's events.
        wgpuInstanceProcessEvents(gpu_->instance());
        // Processing the instance's events lets a lost-device callback arrive, so the device's
        // error can surface before the generic mapping failure is thrown.
        gpu_->check();
        throw Error(fmt::format("Mapping an export readback buffer failed: {}", message));
    }
    const auto* bytes = static_cast<const std::uint8_t*>(
        wgpuBufferGetConstMappedRange(slot.readback.get(), 0, buffer_bytes));
    if (bytes == nullptr) throw Error("An export readback buffer has no mapped range");
    const std::size_t row_bytes = format_.row_bytes();
    // Copies each row's visible bytes and skips the padding. With width 1000, row y is read at y ×
    // 4096 and written at y × 4000.
    for (std::uint32_t y = 0; y < format_.height; ++y) {
        std::memcpy(out.data() + std::size_t{y} * row_bytes,
                    bytes + std::size_t{y} * padded_row_bytes_, row_bytes);
    }
    // Unmapping is needed before the next render() copies into this buffer again.
    wgpuBufferUnmap(slot.readback.get());
}
