// Move-only owners for WebGPU objects: each holds one reference and releases it when destroyed,
// so objects are wrapped on the line that creates them and nothing leaks on an early return.
//
// An owner never adds references of its own and never copies; functions that only use an object
// take the raw handle (`owner.get()`). Destruction order is the owner's business: declare owners
// in creation order so the device outlives what it made. Not thread-safe (like the handles).
#pragma once

#include <utility>

#include "engine/gpu/webgpu_api.h"

template <class T, void (*ReleaseFn)(T)>
class Handle {
public:
    Handle() noexcept = default;
    explicit Handle(T raw) noexcept : raw_(raw) {}
    ~Handle() { reset(); }

    Handle(Handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.raw_, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    T get() const noexcept { return raw_; }
    explicit operator bool() const noexcept { return raw_ != nullptr; }

    // Gives up ownership without releasing; the caller now holds the reference.
    [[nodiscard]] T release() noexcept { return std::exchange(raw_, nullptr); }

    // Releases the current object (if any) and takes ownership of `raw`.
    void reset(T raw = nullptr) noexcept {
        T old = std::exchange(raw_, raw);
        if (old != nullptr) ReleaseFn(old);
    }

private:
    T raw_ = nullptr;
};

using GpuInstance = Handle<WGPUInstance, wgpuInstanceRelease>;
using GpuAdapter = Handle<WGPUAdapter, wgpuAdapterRelease>;
using GpuDevice = Handle<WGPUDevice, wgpuDeviceRelease>;
using GpuQueue = Handle<WGPUQueue, wgpuQueueRelease>;
using GpuSurface = Handle<WGPUSurface, wgpuSurfaceRelease>;
using GpuTexture = Handle<WGPUTexture, wgpuTextureRelease>;
using GpuTextureView = Handle<WGPUTextureView, wgpuTextureViewRelease>;
using GpuSampler = Handle<WGPUSampler, wgpuSamplerRelease>;
using GpuBuffer = Handle<WGPUBuffer, wgpuBufferRelease>;
using GpuBindGroupLayout = Handle<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using GpuBindGroup = Handle<WGPUBindGroup, wgpuBindGroupRelease>;
using GpuPipelineLayout = Handle<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using GpuShaderModule = Handle<WGPUShaderModule, wgpuShaderModuleRelease>;
using GpuRenderPipeline = Handle<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using GpuCommandEncoder = Handle<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using GpuCommandBuffer = Handle<WGPUCommandBuffer, wgpuCommandBufferRelease>;
using GpuRenderPassEncoder = Handle<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease>;
using GpuQuerySet = Handle<WGPUQuerySet, wgpuQuerySetRelease>;
