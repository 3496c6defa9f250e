// The WGSL program the browser test programs draw with (gpu_smoke.cpp, frame_bench.cpp, whose
// page hands it to its JavaScript twin): a full-screen triangle sampling one texture stretched
// over the target, times a tint from a uniform block; and its pipeline and bind group, made
// through the C API. The caller releases what these return.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/gpu/webgpu_api.h"

inline constexpr const char* kTexturedTriangleWgsl = R"(
struct Params {
    tint: vec4f,
    size: vec2f,
    unused: vec2f,
};
@group(0) @binding(0) var<uniform> params: Params;
@group(0) @binding(1) var image: texture_2d<f32>;
@group(0) @binding(2) var image_sampler: sampler;

@vertex fn vs_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4f {
    let corner = vec2f(f32((index << 1u) & 2u), f32(index & 2u));
    return vec4f(corner * 2.0 - 1.0, 0.0, 1.0);
}

@fragment fn fs_main(@builtin(position) position: vec4f) -> @location(0) vec4f {
    return textureSample(image, image_sampler, position.xy / params.size) * params.tint;
}
)";

// The uniform block above: the tint, then the target size in pixels.
struct TexturedTriangleParams {
    std::array<float, 4> tint;
    std::array<float, 2> size;
    std::array<float, 2> unused;
};
static_assert(sizeof(TexturedTriangleParams) == 32 && offsetof(TexturedTriangleParams, size) == 16);

struct TexturedTrianglePipeline {
    WGPUBindGroupLayout layout = nullptr;
    WGPURenderPipeline pipeline = nullptr;
};

// An explicit layout (uniform block, texture, filtering sampler, all for the fragment stage) and
// the pipeline drawing into `format`, blended by `blend` when given.
inline TexturedTrianglePipeline make_textured_triangle_pipeline(WGPUDevice device,
                                                                WGPUTextureFormat format,
                                                                const WGPUBlendState* blend) {
    std::array<WGPUBindGroupLayoutEntry, 3> entries{};
    for (uint32_t i = 0; i < entries.size(); ++i) {
        entries[i].binding = i;
        entries[i].visibility = WGPUShaderStage_Fragment;
    }
    entries[0].buffer.type = WGPUBufferBindingType_Uniform;
    entries[0].buffer.minBindingSize = sizeof(TexturedTriangleParams);
    entries[1].texture.sampleType = WGPUTextureSampleType_Float;
    entries[1].texture.viewDimension = WGPUTextureViewDimension_2D;
    entries[2].sampler.type = WGPUSamplerBindingType_Filtering;
    WGPUBindGroupLayoutDescriptor layout_descriptor{};
    layout_descriptor.label = {"Textured Triangle BGL", WGPU_STRLEN};
    layout_descriptor.entryCount = entries.size();
    layout_descriptor.entries = entries.data();
    TexturedTrianglePipeline made;
    made.layout = wgpuDeviceCreateBindGroupLayout(device, &layout_descriptor);

    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{};
    pipeline_layout_descriptor.bindGroupLayoutCount = 1;
    pipeline_layout_descriptor.bindGroupLayouts = &made.layout;
    WGPUPipelineLayout pipeline_layout =
        wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_descriptor);
    WGPUShaderSourceWGSL wgsl{};
    wgsl.code = {kTexturedTriangleWgsl, WGPU_STRLEN};
    WGPUShaderModuleDescriptor module_descriptor{};
    module_descriptor.nextInChain = &wgsl.chain;
    module_descriptor.label = {"textured_triangle.wgsl", WGPU_STRLEN};
    WGPUShaderModule module = wgpuDeviceCreateShaderModule(device, &module_descriptor);

    WGPUColorTargetState target{};
    target.format = format;
    target.blend = blend;
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = {"fs_main", WGPU_STRLEN};
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor descriptor{};
    descriptor.label = {"Textured Triangle Pipeline", WGPU_STRLEN};
    descriptor.layout = pipeline_layout;
    descriptor.vertex.module = module;
    descriptor.vertex.entryPoint = {"vs_main", WGPU_STRLEN};
    descriptor.fragment = &fragment;
    made.pipeline = wgpuDeviceCreateRenderPipeline(device, &descriptor);
    wgpuShaderModuleRelease(module);
    wgpuPipelineLayoutRelease(pipeline_layout);
    return made;
}

inline WGPUBindGroup make_textured_triangle_bind_group(WGPUDevice device,
                                                       WGPUBindGroupLayout layout,
                                                       WGPUBuffer params, WGPUTextureView image,
                                                       WGPUSampler sampler) {
    std::array<WGPUBindGroupEntry, 3> entries{};
    entries[0].binding = 0;
    entries[0].buffer = params;
    entries[1].binding = 1;
    entries[1].textureView = image;
    entries[2].binding = 2;
    entries[2].sampler = sampler;
    WGPUBindGroupDescriptor descriptor{};
    descriptor.layout = layout;
    descriptor.entryCount = entries.size();
    descriptor.entries = entries.data();
    return wgpuDeviceCreateBindGroup(device, &descriptor);
}
