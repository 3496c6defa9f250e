#include "pass_rig.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/render/render_pass.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/fatal.h"

namespace {

WGPUBindGroupLayoutEntry texture_entry(uint32_t binding, WGPUShaderStage visibility) {
    WGPUBindGroupLayoutEntry entry{};
    entry.binding = binding;
    entry.visibility = visibility;
    entry.texture.sampleType = WGPUTextureSampleType_Float;
    entry.texture.viewDimension = WGPUTextureViewDimension_2D;
    return entry;
}

WGPUBindGroupLayoutEntry sampler_entry(uint32_t binding, WGPUShaderStage visibility) {
    WGPUBindGroupLayoutEntry entry{};
    entry.binding = binding;
    entry.visibility = visibility;
    entry.sampler.type = WGPUSamplerBindingType_Filtering;
    return entry;
}

WGPUBindGroupLayoutEntry uniform_entry(uint32_t binding, WGPUShaderStage visibility) {
    WGPUBindGroupLayoutEntry entry{};
    entry.binding = binding;
    entry.visibility = visibility;
    entry.buffer.type = WGPUBufferBindingType_Uniform;
    return entry;
}

GpuShaderModule compile_or_die(const HeadlessGpu& gpu, std::string_view code,
                               std::string_view label) {
    WgslCompileResult compiled = gpu.compile_wgsl(code, label);
    if (!compiled.error.empty()) fatal(fmt::format("{} does not compile: {}", label, compiled.error));
    return std::move(compiled.module);
}

GpuBuffer uniform_buffer(const HeadlessGpu& gpu, const void* data, uint64_t size) {
    WGPUBufferDescriptor descriptor{};
    descriptor.label = wgpu_string("Rig Uniforms");
    descriptor.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    descriptor.size = size;
    GpuBuffer buffer{wgpuDeviceCreateBuffer(gpu.device(), &descriptor)};
    wgpuQueueWriteBuffer(gpu.queue(), buffer.get(), 0, data, static_cast<size_t>(size));
    return buffer;
}

}  // namespace

GpuTextureView default_view(WGPUTexture texture) {
    return GpuTextureView{wgpuTextureCreateView(texture, nullptr)};
}

std::vector<uint8_t> bgra_to_rgb(std::span<const uint8_t> bgra) {
    std::vector<uint8_t> rgb;
    rgb.reserve(bgra.size() / 4 * 3);
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        rgb.push_back(bgra[i + 2]);
        rgb.push_back(bgra[i + 1]);
        rgb.push_back(bgra[i]);
    }
    return rgb;
}

PassRig::PassRig(const HeadlessGpu& gpu, std::string_view vertex_wgsl) : gpu_(gpu) {
    vertex_module_ = compile_or_die(gpu, vertex_wgsl, "VS");

    WGPUSamplerDescriptor clamp{};
    clamp.magFilter = WGPUFilterMode_Linear;
    clamp.minFilter = WGPUFilterMode_Linear;
    clamp_sampler_.reset(wgpuDeviceCreateSampler(gpu.device(), &clamp));

    WGPUSamplerDescriptor repeat{};
    repeat.addressModeU = WGPUAddressMode_Repeat;
    repeat.addressModeV = WGPUAddressMode_Repeat;
    repeat.magFilter = WGPUFilterMode_Linear;
    repeat.minFilter = WGPUFilterMode_Linear;
    repeat.mipmapFilter = WGPUMipmapFilterMode_Linear;
    repeat.maxAnisotropy = 16;
    repeat_sampler_.reset(wgpuDeviceCreateSampler(gpu.device(), &repeat));

    const uint8_t black[4] = {0, 0, 0, 255};
    dummy_texture_ = upload_image(1, 1, black);
    dummy_view_ = default_view(dummy_texture_.get());

    const WGPUBindGroupLayoutEntry uniform[] = {uniform_entry(0, WGPUShaderStage_Fragment)};
    uniform_layout_ = create_layout(uniform, "Common Layout");

    std::array<WGPUBindGroupLayoutEntry, 2 * kRigChannels> textures{};
    for (uint32_t k = 0; k < kRigChannels; ++k) {
        textures[2 * k] = texture_entry(2 * k, WGPUShaderStage_Fragment);
        textures[2 * k + 1] = sampler_entry(2 * k + 1, WGPUShaderStage_Fragment);
    }
    texture_layout_ = create_layout(textures, "Texture Layout");

    const WGPUBindGroupLayoutEntry copy[] = {
        texture_entry(0, WGPUShaderStage_Fragment),
        sampler_entry(1, WGPUShaderStage_Fragment),
        uniform_entry(2, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment),
    };
    copy_layout_ = create_layout(copy, "Copy BG Layout");
}

GpuBindGroupLayout PassRig::create_layout(std::span<const WGPUBindGroupLayoutEntry> entries,
                                          std::string_view label) const {
    WGPUBindGroupLayoutDescriptor descriptor{};
    descriptor.label = wgpu_string(label);
    descriptor.entryCount = entries.size();
    descriptor.entries = entries.data();
    return GpuBindGroupLayout{wgpuDeviceCreateBindGroupLayout(gpu_.device(), &descriptor)};
}

RigPipeline PassRig::build_pass(std::string_view fragment_wgsl, std::string_view label) const {
    RigPipeline result;
    WgslCompileResult compiled = gpu_.compile_wgsl(fragment_wgsl, label);
    if (!compiled.error.empty()) {
        result.error = compiled.error;
        return result;
    }
    result.error = gpu_.validation_error_of([&] {
        const WGPUBindGroupLayout groups[] = {uniform_layout_.get(), texture_layout_.get()};
        WGPUPipelineLayoutDescriptor layout_descriptor{};
        layout_descriptor.label = wgpu_string("Phase Layout");
        layout_descriptor.bindGroupLayoutCount = 2;
        layout_descriptor.bindGroupLayouts = groups;
        GpuPipelineLayout layout{
            wgpuDeviceCreatePipelineLayout(gpu_.device(), &layout_descriptor)};

        // Fades a pass from black: stored = output * f + cleared black * (1 - f).
        WGPUBlendState blend{};
        blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_Constant,
                       WGPUBlendFactor_OneMinusConstant};
        blend.alpha = blend.color;
        WGPUColorTargetState target{};
        target.format = kRigTargetFormat;
        target.blend = &blend;
        WGPUFragmentState fragment{};
        fragment.module = compiled.module.get();
        fragment.entryPoint = wgpu_string("fs_main");
        fragment.targetCount = 1;
        fragment.targets = &target;

        WGPURenderPipelineDescriptor descriptor{};
        descriptor.label = wgpu_string(label);
        descriptor.layout = layout.get();
        descriptor.vertex.module = vertex_module_.get();
        descriptor.vertex.entryPoint = wgpu_string("vs_main");
        descriptor.fragment = &fragment;
        result.pipeline.reset(wgpuDeviceCreateRenderPipeline(gpu_.device(), &descriptor));
    });
    return result;
}

RigPipeline PassRig::build_copy(std::string_view copy_wgsl) const {
    RigPipeline result;
    WgslCompileResult compiled = gpu_.compile_wgsl(copy_wgsl, "Copy Shader");
    if (!compiled.error.empty()) {
        result.error = compiled.error;
        return result;
    }
    result.error = gpu_.validation_error_of([&] {
        const WGPUBindGroupLayout groups[] = {copy_layout_.get()};
        WGPUPipelineLayoutDescriptor layout_descriptor{};
        layout_descriptor.bindGroupLayoutCount = 1;
        layout_descriptor.bindGroupLayouts = groups;
        GpuPipelineLayout layout{
            wgpuDeviceCreatePipelineLayout(gpu_.device(), &layout_descriptor)};

        WGPUBlendState replace{};  // one, zero, add: the defaults
        WGPUColorTargetState target{};
        target.format = kRigTargetFormat;
        target.blend = &replace;
        WGPUFragmentState fragment{};
        fragment.module = compiled.module.get();
        fragment.entryPoint = wgpu_string("fs_main");
        fragment.targetCount = 1;
        fragment.targets = &target;

        WGPURenderPipelineDescriptor descriptor{};
        descriptor.label = wgpu_string("Copy Pipeline");
        descriptor.layout = layout.get();
        descriptor.vertex.module = compiled.module.get();
        descriptor.vertex.entryPoint = wgpu_string("vs_main");
        descriptor.fragment = &fragment;
        result.pipeline.reset(wgpuDeviceCreateRenderPipeline(gpu_.device(), &descriptor));
    });
    return result;
}

std::string PassRig::draw_pass(WGPURenderPipeline pipeline, WGPUTextureView target,
                               const PhaseUniformBlock& uniforms,
                               const std::array<WGPUTextureView, kRigChannels>& inputs,
                               float fade) const {
    return gpu_.validation_error_of([&] {
        GpuBuffer buffer = uniform_buffer(gpu_, &uniforms, sizeof(uniforms));
        WGPUBindGroupEntry uniform_binding{};
        uniform_binding.binding = 0;
        uniform_binding.buffer = buffer.get();
        WGPUBindGroupDescriptor uniform_descriptor{};
        uniform_descriptor.label = wgpu_string("Uniform BG");
        uniform_descriptor.layout = uniform_layout_.get();
        uniform_descriptor.entryCount = 1;
        uniform_descriptor.entries = &uniform_binding;
        GpuBindGroup uniform_group{wgpuDeviceCreateBindGroup(gpu_.device(), &uniform_descriptor)};

        std::array<WGPUBindGroupEntry, 2 * kRigChannels> entries{};
        for (uint32_t k = 0; k < kRigChannels; ++k) {
            const bool used = inputs[k] != nullptr;
            entries[2 * k].binding = 2 * k;
            entries[2 * k].textureView = used ? inputs[k] : dummy_view_.get();
            entries[2 * k + 1].binding = 2 * k + 1;
            entries[2 * k + 1].sampler = used ? repeat_sampler_.get() : clamp_sampler_.get();
        }
        WGPUBindGroupDescriptor texture_descriptor{};
        texture_descriptor.label = wgpu_string("Pass Texture BG");
        texture_descriptor.layout = texture_layout_.get();
        texture_descriptor.entryCount = entries.size();
        texture_descriptor.entries = entries.data();
        GpuBindGroup texture_group{wgpuDeviceCreateBindGroup(gpu_.device(), &texture_descriptor)};

        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu_.device(), nullptr)};
        {
            GpuRenderPassEncoder pass = begin_cleared_pass(encoder.get(), target, "Rig Pass");
            wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline);
            wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, uniform_group.get(), 0, nullptr);
            wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, texture_group.get(), 0, nullptr);
            const WGPUColor constant{fade, fade, fade, fade};
            wgpuRenderPassEncoderSetBlendConstant(pass.get(), &constant);
            wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
            wgpuRenderPassEncoderEnd(pass.get());
        }
        gpu_.submit(std::move(encoder));
    });
}

std::string PassRig::draw_copy(WGPURenderPipeline pipeline, WGPUTextureView source,
                               WGPUTextureView target, const CopyUniformBlock& uniforms) const {
    return gpu_.validation_error_of([&] {
        GpuBuffer buffer = uniform_buffer(gpu_, &uniforms, sizeof(uniforms));
        std::array<WGPUBindGroupEntry, 3> entries{};
        entries[0].binding = 0;
        entries[0].textureView = source;
        entries[1].binding = 1;
        entries[1].sampler = clamp_sampler_.get();
        entries[2].binding = 2;
        entries[2].buffer = buffer.get();
        WGPUBindGroupDescriptor descriptor{};
        descriptor.label = wgpu_string("Copy BG");
        descriptor.layout = copy_layout_.get();
        descriptor.entryCount = entries.size();
        descriptor.entries = entries.data();
        GpuBindGroup group{wgpuDeviceCreateBindGroup(gpu_.device(), &descriptor)};

        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu_.device(), nullptr)};
        {
            GpuRenderPassEncoder pass = begin_cleared_pass(encoder.get(), target, "Copy Pass");
            wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline);
            wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
            wgpuRenderPassEncoderDraw(pass.get(), 6, 1, 0, 0);
            wgpuRenderPassEncoderEnd(pass.get());
        }
        gpu_.submit(std::move(encoder));
    });
}

GpuTexture PassRig::upload_image(uint32_t width, uint32_t height,
                                 std::span<const uint8_t> rgba) const {
    uint32_t levels = 1;
    while ((std::max(width, height) >> levels) > 0) ++levels;

    WGPUTextureDescriptor descriptor{};
    descriptor.label = wgpu_string("Rig Image");
    descriptor.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
    descriptor.dimension = WGPUTextureDimension_2D;
    descriptor.size = WGPUExtent3D{width, height, 1};
    descriptor.format = WGPUTextureFormat_RGBA8Unorm;
    descriptor.mipLevelCount = levels;
    GpuTexture texture{wgpuDeviceCreateTexture(gpu_.device(), &descriptor)};

    std::vector<uint8_t> level(rgba.begin(), rgba.end());
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        WGPUTexelCopyTextureInfo destination{};
        destination.texture = texture.get();
        destination.mipLevel = i;
        WGPUTexelCopyBufferLayout layout{};
        layout.bytesPerRow = 4 * w;
        layout.rowsPerImage = h;
        const WGPUExtent3D size{w, h, 1};
        wgpuQueueWriteTexture(gpu_.queue(), &destination, level.data(), level.size(), &layout,
                              &size);
        if (i + 1 == levels) break;
        const uint32_t nw = std::max(w / 2, 1u);
        const uint32_t nh = std::max(h / 2, 1u);
        std::vector<uint8_t> next(std::size_t{nw} * nh * 4);
        for (uint32_t y = 0; y < nh; ++y) {
            for (uint32_t x = 0; x < nw; ++x) {
                for (uint32_t c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (uint32_t dy = 0; dy < 2; ++dy) {
                        for (uint32_t dx = 0; dx < 2; ++dx) {
                            const uint32_t sx = std::min(2 * x + dx, w - 1);
                            const uint32_t sy = std::min(2 * y + dy, h - 1);
                            sum += level[(std::size_t{sy} * w + sx) * 4 + c];
                        }
                    }
                    next[(std::size_t{y} * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
            }
        }
        level = std::move(next);
        w = nw;
        h = nh;
    }
    return texture;
}
