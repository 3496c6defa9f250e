/*
 * Implements PassRig. The constructor compiles the vertex module once and throws if it fails, so a
 * built rig always has one. The two builders return a compile or validation error as text rather
 * than throwing. Each draw records and submits a single pass inside validation_error_of, so its
 * result is the validation text raised along the way. The named views entered by add_input live in
 * inputs_ and are resolved each time a pass is drawn.
 */
#include "pass_rig.h"

#include <utility>

#include <fmt/format.h>

#include "engine/render/pass_encoding.h"
#include "engine/textures/mip_chain.h"
#include "engine/textures/texture_upload.h"
#include "main/base/byte_view.h"
#include "main/base/error.h"

// A null descriptor asks WebGPU for the default view, which covers the whole texture.
GpuTextureView default_view(WGPUTexture texture) {
    return GpuTextureView{wgpuTextureCreateView(texture, nullptr)};
}

std::vector<uint8_t> bgra_to_rgb(std::span<const uint8_t> bgra) {
    std::vector<uint8_t> rgb;
    rgb.reserve(bgra.size() / 4 * 3);
    // Bytes 2, 1, 0 of each texel become R, G, B, and alpha is dropped. A trailing partial texel
    // is skipped: 10 bytes give two texels and 6 output bytes.
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        rgb.push_back(bgra[i + 2]);
        rgb.push_back(bgra[i + 1]);
        rgb.push_back(bgra[i]);
    }
    return rgb;
}

PassRig::PassRig(const HeadlessGpu& gpu, std::string_view vertex_wgsl)
    : gpu_(gpu), kit_(RenderDesc{gpu.device(), gpu.queue(), kRigTargetFormat, RenderSize(1)}) {
    WgslCompileResult vertex = gpu.compile_wgsl(vertex_wgsl, "VS");
    if (!vertex.error.empty()) throw Error(fmt::format("VS does not compile: {}", vertex.error));
    vertex_module_ = std::move(vertex.module);
}

RigPipeline PassRig::build_pass(std::string_view fragment_wgsl, std::string_view label) const {
    RigPipeline result;
    WgslCompileResult compiled = gpu_.compile_wgsl(fragment_wgsl, label);
    // A compile error returns early with `pipeline` left empty, and pipeline creation is never
    // tried.
    if (!compiled.error.empty()) {
        result.error = compiled.error;
        return result;
    }
    // Pipeline creation runs inside the capture, so a rejected pipeline shows up as `error`
    // instead of aborting.
    result.error = gpu_.validation_error_of([&] {
        result.pipeline = create_pass_pipeline(
            gpu_.device(), {label, kit_.uniform_layout(), kit_.texture_layout(),
                            vertex_module_.get(), compiled.module.get(), kRigTargetFormat});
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
        result.pipeline = create_copy_pipeline(gpu_.device(), kit_.copy_layout(),
                                               compiled.module.get(), kRigTargetFormat);
    });
    return result;
}

void PassRig::add_input(std::string name, WGPUTextureView view) {
    // insert_or_assign means entering a name again replaces its earlier view. Because the rig
    // holds its own reference, the caller may release its view right after.
    inputs_.insert_or_assign(std::move(name), GpuTextureView::shared_from(view));
}

std::string PassRig::draw_pass(WGPURenderPipeline pipeline, WGPUTextureView target,
                               const PhaseUniforms& uniforms, std::span<const std::string> inputs,
                               float fade) const {
    return gpu_.validation_error_of([&] {
        // Each draw makes a fresh uniform buffer and bind groups. They go out of scope only after
        // the encoder has been submitted.
        const GpuBuffer buffer =
            create_uniform_buffer(gpu_.device(), bytes_of(uniforms), "Uniform Buffer");
        const GpuBindGroup uniform_group =
            create_uniform_bind_group(gpu_.device(), kit_.uniform_layout(), buffer.get());
        const GpuBindGroup input_group = create_pass_bind_group(
            gpu_.device(), kit_.texture_layout(), inputs, inputs_, kit_.fallbacks());
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu_.device(), nullptr)};
        encode_phase_pass(encoder.get(), target,
                          {"Rig Pass", pipeline, uniform_group.get(), input_group.get(), fade});
        gpu_.submit(std::move(encoder));
    });
}

std::string PassRig::draw_copy(WGPURenderPipeline pipeline, WGPUTextureView source,
                               WGPUTextureView target, const CopyUniforms& uniforms) const {
    return gpu_.validation_error_of([&] {
        const GpuBuffer buffer =
            create_uniform_buffer(gpu_.device(), bytes_of(uniforms), "Copy Uniforms");
        const GpuBindGroup group = create_copy_bind_group(
            gpu_.device(), kit_.copy_layout(), source, kit_.clamp_sampler(), buffer.get());
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu_.device(), nullptr)};
        encode_copy_pass(encoder.get(), target, pipeline, group.get());
        gpu_.submit(std::move(encoder));
    });
}

GpuTextureView PassRig::upload_image(RgbaImage image, std::string_view label) const {
    // The mip chain is built on the CPU before upload.
    return upload_texture(gpu_.device(), gpu_.queue(), label, build_mip_chain(std::move(image)));
}
