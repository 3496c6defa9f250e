// RenderKit: what every frame of every scene draws with on one device, in one colour format, at
// one render size, built once (start-up, the export, the shader tools) and kept across authoring
// reloads: the two samplers, the dummy texture, the three bind group layouts, and the content
// cache, where everything made from the assets (images, the "VS" module, pass and copy
// pipelines, the text renderer, buffer targets) is kept by what it is made of. A scene's own
// part, the Renderer, takes what it needs from the cache and makes only what is not there; after
// a reload, drop_unused() lets go of what the new scene no longer uses.
//
// The device and queue are borrowed (RenderDesc) and must outlive the kit. Construction checks
// the render size against the device first, so an impossible size is one clear Error
// before any render-sized target exists. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/render_size.h"
#include "engine/render/pass_contract.h"
#include "engine/text/text_renderer.h"
#include "engine/textures/image_cache.h"
#include "main/base/shared_cache.h"

// The device, its queue, the one colour format of every target and the render size: what a kit
// and everything built on it are made for.
struct RenderDesc {
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    RenderSize size{0};
};

// A pipeline in the cache; `warmed` once a warm-up draw has compiled it on drivers that compile
// at the first draw.
struct CachedPipeline {
    GpuRenderPipeline pipeline;
    bool warmed = false;
};

struct CachedTextRenderer {
    std::unique_ptr<TextRenderer> renderer;
    bool warmed = false;
};

// Everything made from content, keyed by that content. Keys spell out every text the object is
// made of, so an entry can never stand for other content than it was made from.
struct ContentCache {
    ImageCache images;  // by asset name, holding the bytes each view was made from
    SharedCache<std::string, GpuShaderModule> vertex_modules;  // "VS" by its WGSL text
    // By shader name (the label), shader text and "VS" text: see pass_pipeline_key.
    SharedCache<std::string, CachedPipeline> pass_pipelines;
    SharedCache<std::string, CachedPipeline> copy_pipelines;  // by the copy shader's text
    SharedCache<std::string, CachedTextRenderer> text_renderers;  // by both fonts' bytes
    SharedCache<std::string, RenderTarget> buffer_targets;  // by pass id; they keep their pixels

    // Lets go of every entry that only the cache holds.
    void drop_unused();
    // Forgets every entry made from asset content, so the next scene part makes all of it again
    // from the files; the buffer targets and their pictures stay.
    void forget_content();
};

class RenderKit {
public:
    explicit RenderKit(const RenderDesc& desc);

    RenderKit(const RenderKit&) = delete;
    RenderKit& operator=(const RenderKit&) = delete;

    const RenderDesc& desc() const { return desc_; }
    WGPUDevice device() const { return desc_.device; }
    WGPUQueue queue() const { return desc_.queue; }
    WGPUTextureFormat format() const { return desc_.format; }
    RenderSize size() const { return desc_.size; }

    WGPUSampler clamp_sampler() const { return clamp_sampler_.get(); }
    WGPUSampler repeat_sampler() const { return repeat_sampler_.get(); }
    WGPUTextureView dummy_view() const { return dummy_.view.get(); }
    // The dummy view with the two samplers, for the channels a pass names nothing for.
    InputFallbacks fallbacks() const;
    WGPUBindGroupLayout uniform_layout() const { return uniform_layout_.get(); }  // "Common Layout"
    WGPUBindGroupLayout texture_layout() const { return texture_layout_.get(); }  // "Texture Layout"
    WGPUBindGroupLayout copy_layout() const { return copy_layout_.get(); }        // "Copy BG Layout"

    ContentCache& cache() { return cache_; }
    const ContentCache& cache() const { return cache_; }

    // The "VS" module for this text, from the cache or compiled now; `holds` keeps the entry.
    WGPUShaderModule vertex_module(const std::string& text, CacheHolds& holds);

private:
    RenderDesc desc_;
    GpuSampler clamp_sampler_;
    GpuSampler repeat_sampler_;
    DummyTexture dummy_;
    GpuBindGroupLayout uniform_layout_;
    GpuBindGroupLayout texture_layout_;
    GpuBindGroupLayout copy_layout_;
    ContentCache cache_;  // last: its pipelines go before the layouts they were made with
};
