/*
 * Builds the renderer's GPU objects. Helpers in the anonymous namespace fill single layout and
 * bind-group entries, and the public functions assemble them into samplers, layouts, textures,
 * buffers, pipelines and bind groups, each returned in an owning handle. Binding numbers must
 * agree across pairs: the texture layout puts channel k's texture at 2k and its sampler at 2k + 1,
 * and pass_input_entries fills the same slots. The copy layout's bindings 0, 1 and 2 match
 * create_copy_bind_group. Both pipeline builders go through create_fullscreen_pipeline and differ
 * only in layout, modules and blend.
 */
#include "engine/render/pass_contract.h"

#include <cstring>

#include "engine/gpu/webgpu_string.h"
#include "main/base/error.h"

namespace {

// A float, 2D, single-sample entry accepts filterable 2D textures such as the rgba8unorm dummy and
// the rgba16float inputs. Multisampled or non-2D views would not match it.
WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding, WGPUShaderStage visibility) {
    WGPUBindGroupLayoutEntry entry{};
    entry.binding = binding;
    entry.visibility = visibility;
    entry.texture.sampleType = WGPUTextureSampleType_Float;
    entry.texture.viewDimension = WGPUTextureViewDimension_2D;
    entry.texture.multisampled = WGPU_FALSE;
    return entry;
}

// Filtering type, matching both samplers below, which use linear min and mag filters.
WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding, WGPUShaderStage visibility) {
    WGPUBindGroupLayoutEntry entry{};
    entry.binding = binding;
    entry.visibility = visibility;
    entry.sampler.type = WGPUSamplerBindingType_Filtering;
    return entry;
}

// minBindingSize 0 defers the size check to draw time. No dynamic offset means bind calls pass
// zero offsets.
WGPUBindGroupLayoutEntry uniform_entry(std::uint32_t binding, WGPUShaderStage visibility) {
    WGPUBindGroupLayoutEntry entry{};
    entry.binding = binding;
    entry.visibility = visibility;
    entry.buffer.type = WGPUBufferBindingType_Uniform;
    entry.buffer.hasDynamicOffset = WGPU_FALSE;
    entry.buffer.minBindingSize = 0;
    return entry;
}

// The entries need to stay alive only for this call; the count and pointer come straight from the
// span.
GpuBindGroupLayout create_layout(WGPUDevice device,
                                 std::span<const WGPUBindGroupLayoutEntry> entries,
                                 std::string_view label) {
    WGPUBindGroupLayoutDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.entryCount = entries.size();
    descriptor.entries = entries.data();
    return GpuBindGroupLayout{wgpuDeviceCreateBindGroupLayout(device, &descriptor)};
}

GpuBindGroup create_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                               std::span<const WGPUBindGroupEntry> entries,
                               std::string_view label) {
    WGPUBindGroupDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.layout = layout;
    descriptor.entryCount = entries.size();
    descriptor.entries = entries.data();
    return GpuBindGroup{wgpuDeviceCreateBindGroup(device, &descriptor)};
}

// The zero-initialised entry leaves sampler and buffer null, so only the view is bound.
WGPUBindGroupEntry view_binding(std::uint32_t binding, WGPUTextureView view) {
    WGPUBindGroupEntry entry{};
    entry.binding = binding;
    entry.textureView = view;
    return entry;
}

WGPUBindGroupEntry sampler_binding(std::uint32_t binding, WGPUSampler sampler) {
    WGPUBindGroupEntry entry{};
    entry.binding = binding;
    entry.sampler = sampler;
    return entry;
}

// Offset 0 with WGPU_WHOLE_SIZE binds the entire buffer, whatever its length.
WGPUBindGroupEntry buffer_binding(std::uint32_t binding, WGPUBuffer buffer) {
    WGPUBindGroupEntry entry{};
    entry.binding = binding;
    entry.buffer = buffer;
    entry.offset = 0;
    entry.size = WGPU_WHOLE_SIZE;
    return entry;
}

}  // namespace

// Textures made by create_texture_and_view have one level, so the nearest mipmap filter and the
// lod clamps have no effect on them. maxAnisotropy 1 means plain linear filtering.
GpuSampler create_clamp_sampler(WGPUDevice device) {
    WGPUSamplerDescriptor descriptor{};
    descriptor.addressModeU = WGPUAddressMode_ClampToEdge;
    descriptor.addressModeV = WGPUAddressMode_ClampToEdge;
    descriptor.addressModeW = WGPUAddressMode_ClampToEdge;
    descriptor.magFilter = WGPUFilterMode_Linear;
    descriptor.minFilter = WGPUFilterMode_Linear;
    descriptor.mipmapFilter = WGPUMipmapFilterMode_Nearest;
    descriptor.lodMinClamp = 0.0f;
    descriptor.lodMaxClamp = 32.0f;
    descriptor.compare = WGPUCompareFunction_Undefined;
    descriptor.maxAnisotropy = 1;
    return GpuSampler{wgpuDeviceCreateSampler(device, &descriptor)};
}

// Repeat in u and v wraps coordinates outside 0..1. The w mode does not matter for 2D textures.
GpuSampler create_repeat_sampler(WGPUDevice device) {
    WGPUSamplerDescriptor descriptor{};
    descriptor.addressModeU = WGPUAddressMode_Repeat;
    descriptor.addressModeV = WGPUAddressMode_Repeat;
    descriptor.addressModeW = WGPUAddressMode_ClampToEdge;
    descriptor.magFilter = WGPUFilterMode_Linear;
    descriptor.minFilter = WGPUFilterMode_Linear;
    // WebGPU allows maxAnisotropy above 1 only when the mag, min and mipmap filters are all
    // linear, so this must stay linear while anisotropy is 16.
    descriptor.mipmapFilter = WGPUMipmapFilterMode_Linear;
    descriptor.lodMinClamp = 0.0f;
    descriptor.lodMaxClamp = 32.0f;
    descriptor.compare = WGPUCompareFunction_Undefined;
    descriptor.maxAnisotropy = 16;
    return GpuSampler{wgpuDeviceCreateSampler(device, &descriptor)};
}

// Fills channels that have no texture, so a shader sampling them reads opaque black rather than
// hitting a missing binding.
DummyTexture create_dummy_texture(WGPUDevice device, WGPUQueue queue) {
    RenderTarget made =
        create_texture_and_view(device, {1, 1, WGPUTextureFormat_RGBA8Unorm},
                                WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst,
                                "Dummy Texture");
    const std::uint8_t opaque_black[4] = {0, 0, 0, 255};
    // texel_bytes 4 gives bytesPerRow 4 for the single one-texel row.
    write_whole_texture(queue, made.texture.get(), std::as_bytes(std::span(opaque_black)),
                        sizeof opaque_black);
    return DummyTexture{std::move(made.texture), std::move(made.view)};
}

RenderTarget create_texture_and_view(WGPUDevice device, const TextureShape& shape,
                                     WGPUTextureUsage usage, std::string_view label) {
    WGPUTextureDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.usage = usage;
    descriptor.dimension = WGPUTextureDimension_2D;
    descriptor.size = WGPUExtent3D{shape.width, shape.height, 1};
    descriptor.format = shape.format;
    descriptor.mipLevelCount = 1;
    descriptor.sampleCount = 1;
    RenderTarget made;
    made.texture = GpuTexture{wgpuDeviceCreateTexture(device, &descriptor)};
    // A null descriptor gives the default view over the whole texture.
    made.view = GpuTextureView{wgpuTextureCreateView(made.texture.get(), nullptr)};
    return made;
}

// Width and height are read back from the texture, so `texels` must hold width * height *
// texel_bytes bytes. A 512 x 2 rgba16float texture with 8-byte texels needs 8192 bytes.
void write_whole_texture(WGPUQueue queue, WGPUTexture texture, std::span<const std::byte> texels,
                         std::uint32_t texel_bytes) {
    const std::uint32_t width = wgpuTextureGetWidth(texture);
    const std::uint32_t height = wgpuTextureGetHeight(texture);
    // The zero-initialised destination writes mip level 0 starting at origin (0, 0, 0).
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = texture;
    WGPUTexelCopyBufferLayout layout{};
    // Rows are unpadded: queue writes, unlike buffer-to-texture copies, need no 256-byte row
    // alignment. The layout offset stays 0.
    layout.bytesPerRow = width * texel_bytes;
    layout.rowsPerImage = height;
    const WGPUExtent3D size{width, height, 1};
    wgpuQueueWriteTexture(queue, &destination, texels.data(), texels.size(), &layout, &size);
}

// RenderAttachment lets a pass draw into it, and TextureBinding lets a later pass or the copy
// sample it.
RenderTarget create_render_target(WGPUDevice device, const TextureShape& shape,
                                  std::string_view label, WGPUTextureUsage extra_usage) {
    return create_texture_and_view(
        device, shape,
        WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding | extra_usage, label);
}

GpuBindGroupLayout create_uniform_layout(WGPUDevice device) {
    const WGPUBindGroupLayoutEntry entries[] = {uniform_entry(0, WGPUShaderStage_Fragment)};
    return create_layout(device, entries, "Common Layout");
}

GpuBindGroupLayout create_texture_layout(WGPUDevice device) {
    // Interleaves the bindings: channel k = 2 gets its texture at binding 4 and its sampler at
    // binding 5, eight entries in all.
    std::array<WGPUBindGroupLayoutEntry, 2 * kInputChannels> entries{};
    for (std::uint32_t k = 0; k < kInputChannels; ++k) {
        entries[2 * k] = texture_entry(2 * k, WGPUShaderStage_Fragment);
        entries[2 * k + 1] = sampler_entry(2 * k + 1, WGPUShaderStage_Fragment);
    }
    return create_layout(device, entries, "Texture Layout");
}

// Binding order 0 texture, 1 sampler, 2 uniforms must match create_copy_bind_group.
GpuBindGroupLayout create_copy_layout(WGPUDevice device) {
    // The uniforms reach the vertex stage too: that is where the letterbox scale is applied.
    const WGPUBindGroupLayoutEntry entries[] = {
        texture_entry(0, WGPUShaderStage_Fragment),
        sampler_entry(1, WGPUShaderStage_Fragment),
        uniform_entry(2, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment),
    };
    return create_layout(device, entries, "Copy BG Layout");
}

// The WGSL text reaches the device through the descriptor's chained source struct, which only
// needs to live for the call.
GpuShaderModule create_wgsl_module(WGPUDevice device, std::string_view code,
                                   std::string_view label) {
    WGPUShaderSourceWGSL source{};
    source.code = wgpu_string(code);
    WGPUShaderModuleDescriptor descriptor{};
    descriptor.nextInChain = &source.chain;
    descriptor.label = wgpu_string(label);
    return GpuShaderModule{wgpuDeviceCreateShaderModule(device, &descriptor)};
}

GpuBuffer create_uniform_buffer(WGPUDevice device, std::span<const std::byte> contents,
                                std::string_view label) {
    WGPUBufferDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    // WebGPU requires a buffer mapped at creation to have a size that is a multiple of 4, so
    // `contents` must be as well.
    descriptor.size = contents.size();
    descriptor.mappedAtCreation = WGPU_TRUE;
    GpuBuffer buffer{wgpuDeviceCreateBuffer(device, &descriptor)};
    void* mapped = wgpuBufferGetMappedRange(buffer.get(), 0, contents.size());
    // A null mapping throws an Error naming the label instead of copying into nothing.
    if (mapped == nullptr) throw Error(std::string("Cannot map the new buffer ") + std::string(label));
    std::memcpy(mapped, contents.data(), contents.size());
    // Unmapping before return makes the buffer usable in submissions.
    wgpuBufferUnmap(buffer.get());
    return buffer;
}

GpuRenderPipeline create_fullscreen_pipeline(WGPUDevice device,
                                             const FullscreenPipelineDesc& desc) {
    WGPUBlendState blend{};
    // Result = src * f + dst * (1 - f), where dst is the black clear (alpha 1). With f = 0.25, a
    // colour of 0.8 stores 0.2, and an alpha of 1 stays 1.
    if (desc.blend == TargetBlend::FadeFromBlack) {
        blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_Constant,
                       WGPUBlendFactor_OneMinusConstant};
        blend.alpha = blend.color;
    } else if (desc.blend == TargetBlend::Alpha) {
        blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha,
                       WGPUBlendFactor_OneMinusSrcAlpha};
        blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_Zero, WGPUBlendFactor_One};
    } else {
        // One / zero: the output replaces the target unchanged.
        blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero};
        blend.alpha = blend.color;
    }
    WGPUColorTargetState target{};
    target.format = desc.format;
    // `blend`, `target` and `fragment` are locals, so they are referenced only until the create
    // call at the end of this function.
    target.blend = &blend;
    target.writeMask = WGPUColorWriteMask_All;

    WGPUFragmentState fragment{};
    fragment.module = desc.fragment_module;
    // Every module used here must define fs_main and vs_main.
    fragment.entryPoint = wgpu_string("fs_main");
    fragment.targetCount = 1;
    fragment.targets = &target;

    WGPURenderPipelineDescriptor descriptor{};
    descriptor.label = wgpu_string(desc.label);
    descriptor.layout = desc.layout;
    descriptor.vertex.module = desc.vertex_module;
    descriptor.vertex.entryPoint = wgpu_string("vs_main");
    // No vertex buffers are set, so the vertex shader must produce its positions without vertex
    // input.
    descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    descriptor.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
    descriptor.primitive.frontFace = WGPUFrontFace_CCW;
    descriptor.primitive.cullMode = WGPUCullMode_None;
    descriptor.primitive.unclippedDepth = WGPU_FALSE;
    descriptor.depthStencil = nullptr;
    descriptor.multisample.count = 1;
    descriptor.multisample.mask = 0xFFFFFFFF;
    descriptor.multisample.alphaToCoverageEnabled = WGPU_FALSE;
    descriptor.fragment = &fragment;
    return GpuRenderPipeline{wgpuDeviceCreateRenderPipeline(device, &descriptor)};
}

// Group order, uniforms at 0 and textures at 1, matches the SetBindGroup indices used when a phase
// pass is encoded.
GpuRenderPipeline create_pass_pipeline(WGPUDevice device, const PassPipelineDesc& pass) {
    const WGPUBindGroupLayout groups[] = {pass.uniform_layout, pass.texture_layout};
    WGPUPipelineLayoutDescriptor layout_descriptor{};
    layout_descriptor.label = wgpu_string("Phase Layout");
    layout_descriptor.bindGroupLayoutCount = 2;
    layout_descriptor.bindGroupLayouts = groups;
    // Released on return: the pipeline keeps its layout alive.
    const GpuPipelineLayout layout{wgpuDeviceCreatePipelineLayout(device, &layout_descriptor)};

    FullscreenPipelineDesc desc;
    desc.label = pass.label;
    desc.layout = layout.get();
    desc.vertex_module = pass.vertex_module;
    desc.fragment_module = pass.fragment_module;
    desc.format = pass.format;
    // With a fade of 1 the fade blend reduces to src * 1 + dst * 0, the plain shader output.
    desc.blend = TargetBlend::FadeFromBlack;
    return create_fullscreen_pipeline(device, desc);
}

GpuRenderPipeline create_copy_pipeline(WGPUDevice device, WGPUBindGroupLayout copy_layout,
                                       WGPUShaderModule copy_module, WGPUTextureFormat format) {
    WGPUPipelineLayoutDescriptor layout_descriptor{};
    layout_descriptor.bindGroupLayoutCount = 1;
    layout_descriptor.bindGroupLayouts = &copy_layout;
    const GpuPipelineLayout layout{wgpuDeviceCreatePipelineLayout(device, &layout_descriptor)};

    FullscreenPipelineDesc desc;
    desc.label = "Copy Pipeline";
    desc.layout = layout.get();
    desc.vertex_module = copy_module;
    desc.fragment_module = copy_module;
    desc.format = format;
    // Replace, so the copy overwrites whatever the target was cleared to.
    desc.blend = TargetBlend::Replace;
    return create_fullscreen_pipeline(device, desc);
}

// With inputs {"a", "b"} where only "a" is in targets: channel 0 gets a's view and the repeat
// sampler, channel 1 the dummy and repeat, channels 2 and 3 the dummy and clamp.
std::array<WGPUBindGroupEntry, 2 * kInputChannels> pass_input_entries(
    std::span<const std::string> inputs, const NamedTargets& targets,
    const InputFallbacks& fallbacks) {
    std::array<WGPUBindGroupEntry, 2 * kInputChannels> entries{};
    for (std::uint32_t k = 0; k < kInputChannels; ++k) {
        WGPUTextureView view = fallbacks.dummy_view;
        WGPUSampler sampler = fallbacks.clamp_sampler;
        // Only k below four is visited, so inputs after the fourth never reach this check.
        if (k < inputs.size()) {
            // A named channel samples with repeat whether or not the name resolves.
            sampler = fallbacks.repeat_sampler;
            if (const auto found = targets.find(inputs[k]); found != targets.end()) {
                view = found->second.get();
            }
        }
        entries[2 * k] = view_binding(2 * k, view);
        entries[2 * k + 1] = sampler_binding(2 * k + 1, sampler);
    }
    return entries;
}

GpuBindGroup create_pass_bind_group(WGPUDevice device, WGPUBindGroupLayout texture_layout,
                                    std::span<const std::string> inputs,
                                    const NamedTargets& targets, const InputFallbacks& fallbacks) {
    // `entries` is a local array that only needs to outlive the create call.
    const auto entries = pass_input_entries(inputs, targets, fallbacks);
    return create_bind_group(device, texture_layout, entries, "Pass Texture BG");
}

GpuBindGroup create_uniform_bind_group(WGPUDevice device, WGPUBindGroupLayout uniform_layout,
                                       WGPUBuffer uniform_buffer) {
    const WGPUBindGroupEntry entries[] = {buffer_binding(0, uniform_buffer)};
    return create_bind_group(device, uniform_layout, entries, "Uniform BG");
}

GpuBindGroup create_copy_bind_group(WGPUDevice device, WGPUBindGroupLayout copy_layout,
                                    WGPUTextureView source, WGPUSampler sampler,
                                    WGPUBuffer copy_uniform_buffer) {
    // The order matches create_copy_layout's bindings 0, 1 and 2.
    const WGPUBindGroupEntry entries[] = {
        view_binding(0, source),
        sampler_binding(1, sampler),
        buffer_binding(2, copy_uniform_buffer),
    };
    return create_bind_group(device, copy_layout, entries, "Copy BG");
}
