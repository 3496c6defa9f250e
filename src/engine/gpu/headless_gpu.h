// A WebGPU device without a window, for whatever renders offscreen: the GPU tests on lavapipe,
// the shader preview tool, and rendering to files. The same instance, adapter and device set-up
// as the demo (default limits, an uncaptured error recorded and thrown as Error by the next
// submit, read-back, wait or check()), plus small helpers to make
// offscreen targets, upload and read back their texels, compile WGSL and catch validation errors.
//
// Owns its instance, adapter, device and queue; helpers return owners for what they create.
// Single-threaded: every wait blocks the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"

class DeviceErrors;

struct WgslCompileResult {
    GpuShaderModule module;  // present even on failure (an error module), as Dawn returns one
    std::string error;       // empty when the code compiled cleanly
};

class HeadlessGpu {
public:
    HeadlessGpu();

    WGPUInstance instance() const { return instance_.get(); }
    WGPUAdapter adapter() const { return adapter_.get(); }
    WGPUDevice device() const { return device_.get(); }
    WGPUQueue queue() const { return queue_.get(); }

    // A 2D single-level texture. The default usage lets it be rendered to, sampled, written and
    // read back.
    GpuTexture create_texture(uint32_t width, uint32_t height, WGPUTextureFormat format,
                              WGPUTextureUsage usage = kTargetUsage,
                              std::string_view label = "Headless Target") const;

    static constexpr WGPUTextureUsage kTargetUsage =
        WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding |
        WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst;

    // Copies mip level 0 of `texture` (which needs CopySrc usage) into a buffer and returns its
    // texels row by row without padding, in the texture's own byte order (BGRA stays BGRA).
    std::vector<uint8_t> read_texture(WGPUTexture texture) const;

    // Fills mip level 0 of `texture` (which needs CopyDst usage) with `texels`: rows without
    // padding, in the texture's own byte order, exactly width x height texels. The queue
    // applies the write before anything submitted after it.
    void write_texture(WGPUTexture texture, std::span<const uint8_t> texels) const;

    // Compiles `code` inside an error scope, so a broken shader is reported instead of aborting.
    WgslCompileResult compile_wgsl(std::string_view code,
                                   std::string_view label = "Test Shader") const;

    // Runs `work` inside a validation error scope and returns the first error's text ("" if none).
    std::string validation_error_of(const std::function<void()>& work) const;

    // A command encoder with that label.
    GpuCommandEncoder create_encoder(std::string_view label) const;

    // Submits the encoder's commands.
    void submit(GpuCommandEncoder encoder) const;

    // Blocks until the queue has finished everything submitted so far.
    void wait_idle() const;

    // Throws the first error the device reported (outside an error scope), if any.
    void check() const;

    // Whether the device was lost or destroyed, as far as its lost callback has told (it runs in
    // wgpuInstanceProcessEvents); the first error's message then says why.
    bool device_lost() const;
    std::optional<std::string> first_error() const;

private:
    // First: the device's callbacks may report into it until the device is gone.
    std::shared_ptr<DeviceErrors> errors_;
    GpuInstance instance_;
    GpuAdapter adapter_;
    GpuDevice device_;
    GpuQueue queue_;
};

// Bytes per texel of the uncompressed colour formats read_texture and write_texture handle;
// 0 for others.
uint32_t bytes_per_texel(WGPUTextureFormat format);
