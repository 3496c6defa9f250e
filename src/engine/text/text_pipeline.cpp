/*
 * Builds the text render pipeline from a WGSL shader that draws each glyph instance as a
 * four-vertex triangle strip. Its bind group layout holds the projection uniform, a filtering
 * sampler and the glyph cache texture. Per-instance attributes are read from GlyphInstance, and
 * the output is over-blended into a target of the caller's format. text_projection supplies the
 * matrix from pixels, y down, to clip space.
 */
#include "engine/text/text_pipeline.h"

#include <string_view>

#include "engine/gpu/webgpu_string.h"

namespace {

// rect and uv each hold two corners as (x0, y0, x1, y1), picked per vertex with select. The
// fragment stage reads only the cache's red channel, as coverage scaling the alpha.
constexpr std::string_view kTextShaderWgsl = R"(
struct Projection {
    matrix: mat4x4<f32>,
};

@group(0) @binding(0) var<uniform> projection: Projection;
@group(0) @binding(1) var glyph_sampler: sampler;
@group(0) @binding(2) var glyph_cache: texture_2d<f32>;

struct Glyph {
    @location(0) rect: vec4<f32>,
    @location(1) uv: vec4<f32>,
    @location(2) color: vec4<f32>,
    @location(3) depth: f32,
};

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) color: vec4<f32>,
};

@vertex
fn vs_main(@builtin(vertex_index) corner: u32, glyph: Glyph) -> VertexOutput {
    // Strip order: top-left, top-right, bottom-left, bottom-right.
    let right = (corner & 1u) == 1u;
    let bottom = corner >= 2u;
    let x = select(glyph.rect.x, glyph.rect.z, right);
    let y = select(glyph.rect.y, glyph.rect.w, bottom);
    var out: VertexOutput;
    out.position = projection.matrix * vec4<f32>(x, y, glyph.depth, 1.0);
    out.uv = vec2<f32>(select(glyph.uv.x, glyph.uv.z, right), select(glyph.uv.y, glyph.uv.w, bottom));
    out.color = glyph.color;
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let coverage = textureSample(glyph_cache, glyph_sampler, in.uv).r;
    return vec4<f32>(in.color.rgb, in.color.a * coverage);
}
)";

}  // namespace

// This is a column-major pixel-to-clip matrix with depth passed through. For 1920 x 1080, x' =
// 2x/1920 - 1 and y' = 1 - 2y/1080, so pixel (960, 540) maps to (0, 0) and pixel (0, 0) to (-1,
// 1).
TextProjection text_projection(std::uint32_t width_px, std::uint32_t height_px) {
    const float w = static_cast<float>(width_px);
    const float h = static_cast<float>(height_px);
    TextProjection projection;
    projection.matrix = {2.0f / w, 0.0f,      0.0f, 0.0f,   //
                         0.0f,     -2.0f / h, 0.0f, 0.0f,   //
                         0.0f,     0.0f,      1.0f, 0.0f,   //
                         -1.0f,    1.0f,      0.0f, 1.0f};
    return projection;
}

TextPipeline create_text_pipeline(WGPUDevice device, WGPUTextureFormat target_format) {
    TextPipeline result;

    WGPUShaderSourceWGSL source{};
    source.code = wgpu_string(kTextShaderWgsl);
    WGPUShaderModuleDescriptor module_descriptor{};
    // The WGSL source reaches the module through the descriptor's extension chain.
    module_descriptor.nextInChain = &source.chain;
    module_descriptor.label = wgpu_string("Text Shader");
    GpuShaderModule module{wgpuDeviceCreateShaderModule(device, &module_descriptor)};

    WGPUBindGroupLayoutEntry entries[3]{};
    entries[0].binding = 0;
    entries[0].visibility = WGPUShaderStage_Vertex;
    entries[0].buffer.type = WGPUBufferBindingType_Uniform;
    // The size of TextProjection becomes the minimum binding size, so a bound buffer region must
    // hold at least the whole struct.
    entries[0].buffer.minBindingSize = sizeof(TextProjection);
    entries[1].binding = 1;
    entries[1].visibility = WGPUShaderStage_Fragment;
    entries[1].sampler.type = WGPUSamplerBindingType_Filtering;
    entries[2].binding = 2;
    entries[2].visibility = WGPUShaderStage_Fragment;
    entries[2].texture.sampleType = WGPUTextureSampleType_Float;
    entries[2].texture.viewDimension = WGPUTextureViewDimension_2D;
    WGPUBindGroupLayoutDescriptor layout_descriptor{};
    layout_descriptor.label = wgpu_string("Text BG Layout");
    layout_descriptor.entryCount = 3;
    layout_descriptor.entries = entries;
    result.bind_group_layout.reset(wgpuDeviceCreateBindGroupLayout(device, &layout_descriptor));

    const WGPUBindGroupLayout layouts[] = {result.bind_group_layout.get()};
    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{};
    pipeline_layout_descriptor.label = wgpu_string("Text Pipeline Layout");
    pipeline_layout_descriptor.bindGroupLayoutCount = 1;
    pipeline_layout_descriptor.bindGroupLayouts = layouts;
    GpuPipelineLayout pipeline_layout{
        wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_descriptor)};

    WGPUVertexAttribute attributes[4]{};
    // Locations 0 to 3 match the shader's Glyph fields rect, uv, color and depth, with byte
    // offsets taken from GlyphInstance, so that struct's layout fixes where each value is read.
    attributes[0] = {nullptr, WGPUVertexFormat_Float32x4, offsetof(GlyphInstance, rect_px), 0};
    attributes[1] = {nullptr, WGPUVertexFormat_Float32x4, offsetof(GlyphInstance, uv), 1};
    attributes[2] = {nullptr, WGPUVertexFormat_Float32x4, offsetof(GlyphInstance, color), 2};
    attributes[3] = {nullptr, WGPUVertexFormat_Float32, offsetof(GlyphInstance, depth), 3};
    WGPUVertexBufferLayout buffer_layout{};
    // Instance step mode reads each GlyphInstance once per instance, and the strip's four vertices
    // share it.
    buffer_layout.stepMode = WGPUVertexStepMode_Instance;
    buffer_layout.arrayStride = sizeof(GlyphInstance);
    buffer_layout.attributeCount = 4;
    buffer_layout.attributes = attributes;

    // Standard "over" blending: the colour weighted by its coverage-scaled alpha; the target's
    // alpha accumulates the same way, so an opaque picture stays opaque.
    WGPUBlendState blend{};
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha,
                   WGPUBlendFactor_OneMinusSrcAlpha};
    // Alpha is src + dst * (1 - src): a source of 0.4 over a destination of 1 gives 0.4 + 0.6 = 1.
    blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
    WGPUColorTargetState target{};
    target.format = target_format;
    target.blend = &blend;
    target.writeMask = WGPUColorWriteMask_All;

    WGPUFragmentState fragment{};
    fragment.module = module.get();
    fragment.entryPoint = wgpu_string("fs_main");
    fragment.targetCount = 1;
    fragment.targets = &target;

    WGPURenderPipelineDescriptor descriptor{};
    descriptor.label = wgpu_string("Text Pipeline");
    descriptor.layout = pipeline_layout.get();
    descriptor.vertex.module = module.get();
    descriptor.vertex.entryPoint = wgpu_string("vs_main");
    descriptor.vertex.bufferCount = 1;
    descriptor.vertex.buffers = &buffer_layout;
    // Four strip vertices make the two triangles of a quad. Culling is off, so winding does not
    // matter, and no index buffer is used, hence the undefined strip index format.
    descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleStrip;
    descriptor.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
    descriptor.primitive.cullMode = WGPUCullMode_None;
    descriptor.fragment = &fragment;
    result.pipeline.reset(wgpuDeviceCreateRenderPipeline(device, &descriptor));
    return result;
}
