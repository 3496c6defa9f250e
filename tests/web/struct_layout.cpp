// Prints, as JSON, the size and field offsets of every WebGPU struct the browser binding
// (src/engine/gpu/webgpu_web.js) reads or writes, as this compiler lays them out. Compiled with
// em++ it gives the wasm32 layout the binding's table must equal (tests/web/layout_test.mjs);
// compiled natively it shows the x86-64 one.
#include <cstddef>
#include <cstdio>

#include "engine/gpu/webgpu_api.h"

namespace {

// Decides the separator printed before each struct: an opening brace before the first and a comma
// before every later one, so the whole output is one JSON object that main closes with its last
// printf.
bool first_struct = true;

// Prints the struct's key and its sizeof entry but leaves that object open so the field calls can
// append to it; the first call, for example, prints an opening brace, a newline, then
// "WGPUStringView": {"sizeof": followed by the size.
void open_struct(const char* name, size_t size) {
    std::printf("%s\n  \"%s\": {\"sizeof\": %zu", first_struct ? "{" : ",", name, size);
    first_struct = false;
}

// Each field entry begins with a comma, which is valid JSON only because open_struct always writes
// sizeof as the first key.
void field(const char* name, size_t offset) { std::printf(", \"%s\": %zu", name, offset); }

// Closes just the one struct's object; the comma before the next struct comes from open_struct, so
// nothing trails after the last.
void close_struct() { std::printf("}"); }

}  // namespace

// The alias S lets each F inside the argument list call offsetof without repeating the type, and
// #T turns the type into its JSON key; do/while(0) makes the expansion one statement, so each use
// takes a trailing semicolon.
#define STRUCT(T, ...)                       \
    do {                                     \
        using S = T;                         \
        open_struct(#T, sizeof(S));          \
        __VA_ARGS__                          \
        close_struct();                      \
    } while (0)
// The semicolon is part of the expansion, so F calls are written one after another with no
// separators; for a field that is itself a struct, such as size or origin, the offset printed is
// where that nested struct begins.
#define F(name) field(#name, offsetof(S, name));

int main() {
    // Fields holding pointers change size between wasm32 and x86-64, so these offsets are where
    // the two layouts printed by this program first differ.
    STRUCT(WGPUStringView, F(data) F(length));
    STRUCT(WGPUChainedStruct, F(next) F(sType));
    STRUCT(WGPUFuture, F(id));
    STRUCT(WGPUFutureWaitInfo, F(future) F(completed));
    STRUCT(WGPUColor, F(r) F(g) F(b) F(a));
    STRUCT(WGPUExtent3D, F(width) F(height) F(depthOrArrayLayers));
    STRUCT(WGPUOrigin3D, F(x) F(y) F(z));
    // Every callback-info struct with a mode has this layout.
    STRUCT(WGPURequestAdapterCallbackInfo,
           F(nextInChain) F(mode) F(callback) F(userdata1) F(userdata2));
    // Listed on its own because it has no mode field, so it does not follow the layout of the
    // callback-info struct above.
    STRUCT(WGPUUncapturedErrorCallbackInfo, F(nextInChain) F(callback) F(userdata1) F(userdata2));
    STRUCT(WGPULoggingCallbackInfo, F(nextInChain) F(callback) F(userdata1) F(userdata2));
    STRUCT(WGPUInstanceCapabilities, F(nextInChain) F(timedWaitAnyEnable) F(timedWaitAnyMaxCount));
    // The capabilities are embedded by value, so the offset printed here is the start of the
    // WGPUInstanceCapabilities laid out just above.
    STRUCT(WGPUInstanceDescriptor, F(nextInChain) F(capabilities));
    STRUCT(WGPURequestAdapterOptions, F(nextInChain) F(featureLevel) F(powerPreference)
           F(forceFallbackAdapter) F(backendType) F(compatibleSurface));
    // The four string fields are WGPUStringView values embedded in the struct, so each one takes
    // that struct's size as printed first.
    STRUCT(WGPUAdapterInfo, F(nextInChain) F(vendor) F(architecture) F(device) F(description)
           F(backendType) F(adapterType) F(vendorID) F(deviceID) F(subgroupMinSize)
           F(subgroupMaxSize));
    // Every limit is read at its own offset, so a single missing or misplaced field here would
    // shift every limit that comes after it.
    STRUCT(WGPULimits, F(nextInChain) F(maxTextureDimension1D) F(maxTextureDimension2D)
           F(maxTextureDimension3D) F(maxTextureArrayLayers) F(maxBindGroups)
           F(maxBindGroupsPlusVertexBuffers) F(maxBindingsPerBindGroup)
           F(maxDynamicUniformBuffersPerPipelineLayout) F(maxDynamicStorageBuffersPerPipelineLayout)
           F(maxSampledTexturesPerShaderStage) F(maxSamplersPerShaderStage)
           F(maxStorageBuffersPerShaderStage) F(maxStorageTexturesPerShaderStage)
           F(maxUniformBuffersPerShaderStage) F(maxUniformBufferBindingSize)
           F(maxStorageBufferBindingSize) F(minUniformBufferOffsetAlignment)
           F(minStorageBufferOffsetAlignment) F(maxVertexBuffers) F(maxBufferSize)
           F(maxVertexAttributes) F(maxVertexBufferArrayStride) F(maxInterStageShaderVariables)
           F(maxColorAttachments) F(maxColorAttachmentBytesPerSample)
           F(maxComputeWorkgroupStorageSize) F(maxComputeInvocationsPerWorkgroup)
           F(maxComputeWorkgroupSizeX) F(maxComputeWorkgroupSizeY) F(maxComputeWorkgroupSizeZ)
           F(maxComputeWorkgroupsPerDimension) F(maxImmediateSize));
    STRUCT(WGPUQueueDescriptor, F(nextInChain) F(label));
    STRUCT(WGPUDeviceDescriptor, F(nextInChain) F(label) F(requiredFeatureCount)
           F(requiredFeatures) F(requiredLimits) F(defaultQueue) F(deviceLostCallbackInfo)
           F(uncapturedErrorCallbackInfo));
    STRUCT(WGPUSurfaceDescriptor, F(nextInChain) F(label));
    // The chain comes first, so a pointer to this struct can stand in a descriptor's nextInChain,
    // as WGPUShaderSourceWGSL does below.
    STRUCT(WGPUSurfaceSourceCanvasHTMLSelector, F(chain) F(selector));
    STRUCT(WGPUSurfaceCapabilities, F(nextInChain) F(usages) F(formatCount) F(formats)
           F(presentModeCount) F(presentModes) F(alphaModeCount) F(alphaModes));
    STRUCT(WGPUSurfaceConfiguration, F(nextInChain) F(device) F(format) F(usage) F(width)
           F(height) F(viewFormatCount) F(viewFormats) F(alphaMode) F(presentMode));
    STRUCT(WGPUSurfaceTexture, F(nextInChain) F(texture) F(status));
    STRUCT(WGPUTextureDescriptor, F(nextInChain) F(label) F(usage) F(dimension) F(size) F(format)
           F(mipLevelCount) F(sampleCount) F(viewFormatCount) F(viewFormats));
    STRUCT(WGPUTextureViewDescriptor, F(nextInChain) F(label) F(format) F(dimension)
           F(baseMipLevel) F(mipLevelCount) F(baseArrayLayer) F(arrayLayerCount) F(aspect)
           F(usage));
    STRUCT(WGPUSamplerDescriptor, F(nextInChain) F(label) F(addressModeU) F(addressModeV)
           F(addressModeW) F(magFilter) F(minFilter) F(mipmapFilter) F(lodMinClamp)
           F(lodMaxClamp) F(compare) F(maxAnisotropy));
    STRUCT(WGPUBufferDescriptor, F(nextInChain) F(label) F(usage) F(size) F(mappedAtCreation));
    STRUCT(WGPUTexelCopyBufferLayout, F(offset) F(bytesPerRow) F(rowsPerImage));
    STRUCT(WGPUTexelCopyBufferInfo, F(layout) F(buffer));
    STRUCT(WGPUTexelCopyTextureInfo, F(texture) F(mipLevel) F(origin) F(aspect));
    STRUCT(WGPUBufferBindingLayout, F(nextInChain) F(type) F(hasDynamicOffset) F(minBindingSize));
    STRUCT(WGPUSamplerBindingLayout, F(nextInChain) F(type));
    STRUCT(WGPUTextureBindingLayout, F(nextInChain) F(sampleType) F(viewDimension)
           F(multisampled));
    STRUCT(WGPUStorageTextureBindingLayout, F(nextInChain) F(access) F(format) F(viewDimension));
    // The four binding-layout structs printed above are embedded by value; their inner offsets are
    // added to the offsets shown here.
    STRUCT(WGPUBindGroupLayoutEntry, F(nextInChain) F(binding) F(visibility) F(bindingArraySize)
           F(buffer) F(sampler) F(texture) F(storageTexture));
    STRUCT(WGPUBindGroupLayoutDescriptor, F(nextInChain) F(label) F(entryCount) F(entries));
    STRUCT(WGPUBindGroupEntry, F(nextInChain) F(binding) F(buffer) F(offset) F(size) F(sampler)
           F(textureView));
    STRUCT(WGPUBindGroupDescriptor, F(nextInChain) F(label) F(layout) F(entryCount) F(entries));
    STRUCT(WGPUPipelineLayoutDescriptor, F(nextInChain) F(label) F(bindGroupLayoutCount)
           F(bindGroupLayouts) F(immediateSize));
    STRUCT(WGPUShaderModuleDescriptor, F(nextInChain) F(label));
    STRUCT(WGPUShaderSourceWGSL, F(chain) F(code));
    STRUCT(WGPUConstantEntry, F(nextInChain) F(key) F(value));
    STRUCT(WGPUVertexAttribute, F(nextInChain) F(format) F(offset) F(shaderLocation));
    STRUCT(WGPUVertexBufferLayout, F(nextInChain) F(stepMode) F(arrayStride) F(attributeCount)
           F(attributes));
    STRUCT(WGPUVertexState, F(nextInChain) F(module) F(entryPoint) F(constantCount) F(constants)
           F(bufferCount) F(buffers));
    STRUCT(WGPUPrimitiveState, F(nextInChain) F(topology) F(stripIndexFormat) F(frontFace)
           F(cullMode) F(unclippedDepth));
    // Has no nextInChain because it is embedded twice inside WGPUDepthStencilState, as
    // stencilFront and stencilBack.
    STRUCT(WGPUStencilFaceState, F(compare) F(failOp) F(depthFailOp) F(passOp));
    STRUCT(WGPUDepthStencilState, F(nextInChain) F(format) F(depthWriteEnabled) F(depthCompare)
           F(stencilFront) F(stencilBack) F(stencilReadMask) F(stencilWriteMask) F(depthBias)
           F(depthBiasSlopeScale) F(depthBiasClamp));
    STRUCT(WGPUMultisampleState, F(nextInChain) F(count) F(mask) F(alphaToCoverageEnabled));
    STRUCT(WGPUBlendComponent, F(operation) F(srcFactor) F(dstFactor));
    // Holds two WGPUBlendComponent values, so the offset of alpha equals the size of the struct
    // printed just above.
    STRUCT(WGPUBlendState, F(color) F(alpha));
    STRUCT(WGPUColorTargetState, F(nextInChain) F(format) F(blend) F(writeMask));
    STRUCT(WGPUFragmentState, F(nextInChain) F(module) F(entryPoint) F(constantCount)
           F(constants) F(targetCount) F(targets));
    // Vertex, primitive and multisample are embedded structs, whose offsets mark where those
    // structs start.
    STRUCT(WGPURenderPipelineDescriptor, F(nextInChain) F(label) F(layout) F(vertex) F(primitive)
           F(depthStencil) F(multisample) F(fragment));
    STRUCT(WGPUCommandEncoderDescriptor, F(nextInChain) F(label));
    STRUCT(WGPUCommandBufferDescriptor, F(nextInChain) F(label));
    STRUCT(WGPURenderPassColorAttachment, F(nextInChain) F(view) F(depthSlice) F(resolveTarget)
           F(loadOp) F(storeOp) F(clearValue));
    STRUCT(WGPURenderPassDepthStencilAttachment, F(nextInChain) F(view) F(depthLoadOp)
           F(depthStoreOp) F(depthClearValue) F(depthReadOnly) F(stencilLoadOp)
           F(stencilStoreOp) F(stencilClearValue) F(stencilReadOnly));
    STRUCT(WGPURenderPassDescriptor, F(nextInChain) F(label) F(colorAttachmentCount)
           F(colorAttachments) F(depthStencilAttachment) F(occlusionQuerySet) F(timestampWrites));
    // Closes the top-level object that the first open_struct opened, after the last struct's
    // closing brace.
    std::printf("\n}\n");
    return 0;
}
