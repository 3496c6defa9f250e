// Move-only owners for WebGPU objects: each holds one reference and releases it when destroyed,
// so objects are wrapped on the line that creates them and nothing leaks on an early return.
//
// An owner never copies; where a second owner of the same object is wanted (a cache entry and the
// scene that uses it), share() adds a reference and returns it in an owner of its own. Functions
// that only use an object take the raw handle (`owner.get()`). Destruction order is the owner's business: declare owners
// in creation order so the device outlives what it made. Not thread-safe (like the handles).
#pragma once

#include <utility>

#include "engine/gpu/webgpu_api.h"

template <class T, void (*ReleaseFn)(T), void (*AddRefFn)(T)>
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

    // A second owner of the same object (one more reference); empty when this one is.
    [[nodiscard]] Handle share() const noexcept { return shared_from(raw_); }

    // An owner of one more reference to a borrowed handle.
    [[nodiscard]] static Handle shared_from(T raw) noexcept {
        if (raw != nullptr) AddRefFn(raw);
        return Handle(raw);
    }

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

using GpuInstance = Handle<WGPUInstance, wgpuInstanceRelease, wgpuInstanceAddRef>;
using GpuAdapter = Handle<WGPUAdapter, wgpuAdapterRelease, wgpuAdapterAddRef>;
using GpuDevice = Handle<WGPUDevice, wgpuDeviceRelease, wgpuDeviceAddRef>;
using GpuQueue = Handle<WGPUQueue, wgpuQueueRelease, wgpuQueueAddRef>;
using GpuSurface = Handle<WGPUSurface, wgpuSurfaceRelease, wgpuSurfaceAddRef>;
using GpuTexture = Handle<WGPUTexture, wgpuTextureRelease, wgpuTextureAddRef>;
using GpuTextureView = Handle<WGPUTextureView, wgpuTextureViewRelease, wgpuTextureViewAddRef>;
using GpuSampler = Handle<WGPUSampler, wgpuSamplerRelease, wgpuSamplerAddRef>;
using GpuBuffer = Handle<WGPUBuffer, wgpuBufferRelease, wgpuBufferAddRef>;
using GpuBindGroupLayout = Handle<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease, wgpuBindGroupLayoutAddRef>;
using GpuBindGroup = Handle<WGPUBindGroup, wgpuBindGroupRelease, wgpuBindGroupAddRef>;
using GpuPipelineLayout = Handle<WGPUPipelineLayout, wgpuPipelineLayoutRelease, wgpuPipelineLayoutAddRef>;
using GpuShaderModule = Handle<WGPUShaderModule, wgpuShaderModuleRelease, wgpuShaderModuleAddRef>;
using GpuRenderPipeline = Handle<WGPURenderPipeline, wgpuRenderPipelineRelease, wgpuRenderPipelineAddRef>;
using GpuCommandEncoder = Handle<WGPUCommandEncoder, wgpuCommandEncoderRelease, wgpuCommandEncoderAddRef>;
using GpuCommandBuffer = Handle<WGPUCommandBuffer, wgpuCommandBufferRelease, wgpuCommandBufferAddRef>;
using GpuRenderPassEncoder = Handle<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease, wgpuRenderPassEncoderAddRef>;
using GpuQuerySet = Handle<WGPUQuerySet, wgpuQuerySetRelease, wgpuQuerySetAddRef>;
