// A WebGPU device without a window, for tests on lavapipe: the same instance, adapter and device
// set-up as the demo (default limits, an uncaptured error aborts the test process), plus small
// helpers to make offscreen targets, read them back, compile WGSL and catch validation errors.
//
// Owns its instance, adapter, device and queue; helpers return owners for what they create.
// Single-threaded, like the tests that use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"

// Test targets stay small so the software rasteriser keeps the suite fast.
inline constexpr uint32_t kMaxTestTargetLines = 270;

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

    // A 2D single-level texture of at most kMaxTestTargetLines lines. The default usage lets it
    // be rendered to, sampled and read back.
    GpuTexture create_texture(uint32_t width, uint32_t height, WGPUTextureFormat format,
                              WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment |
                                                       WGPUTextureUsage_TextureBinding |
                                                       WGPUTextureUsage_CopySrc |
                                                       WGPUTextureUsage_CopyDst,
                              std::string_view label = "Test Target") const;

    // Copies mip level 0 of `texture` (which needs CopySrc usage) into a buffer and returns its
    // texels row by row without padding, in the texture's own byte order (BGRA stays BGRA).
    std::vector<uint8_t> read_texture(WGPUTexture texture) const;

    // Compiles `code` inside an error scope, so a broken shader is reported instead of aborting.
    WgslCompileResult compile_wgsl(std::string_view code,
                                   std::string_view label = "Test Shader") const;

    // Runs `work` inside a validation error scope and returns the first error's text ("" if none).
    std::string validation_error_of(const std::function<void()>& work) const;

    // Submits the encoder's commands.
    void submit(GpuCommandEncoder encoder) const;

    // Blocks until the queue has finished everything submitted so far.
    void wait_idle() const;

private:
    GpuInstance instance_;
    GpuAdapter adapter_;
    GpuDevice device_;
    GpuQueue queue_;
};

// Bytes per texel of the uncompressed colour formats tests read back; 0 for others.
uint32_t bytes_per_texel(WGPUTextureFormat format);
