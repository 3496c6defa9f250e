// Our own declarations of the part of Dawn's WebGPU C API that lumox uses, for the pinned Dawn
// build shipped as libwebgpu_wrapper.so / webgpu_wrapper.dll (x86-64), and for the browser
// build, where our JavaScript binding (webgpu_web.js) implements the same functions on the
// browser's WebGPU and reads these structs at their wasm32 offsets.
//
// Dawn publishes no header with that binary, and the newest standard webgpu.h numbers texture
// formats, features and several structs differently, so every struct here carries static_asserts
// on its size and field offsets and the enum values that matter are asserted too: a mistake
// breaks the build instead of corrupting memory at run time.
//
// Struct members that have a documented API default get it as a default member initialiser, so a
// value-initialised descriptor (`WGPUTextureDescriptor desc{};`) starts from the API's defaults;
// enums whose default is "Undefined" stay zero and are set explicitly where used.
//
// Declarations only: no ownership (see gpu_handle.h), no threads of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// Struct layouts are asserted for both targets: WGPU_LAYOUT(x86-64, wasm32) picks the one being
// compiled. The wasm32 numbers are what em++ lays out (tests/web/struct_layout.cpp prints them),
// and the JS binding's offset table is checked against that program's output, so a changed
// struct fails the build or that test instead of corrupting memory.
#if defined(__EMSCRIPTEN__)
#define WGPU_LAYOUT(x86_64, wasm32) (wasm32)
// Every wasm32 number in the WGPU_LAYOUT asserts below assumes 4-byte pointers and size_t; a build
// for any other 32-bit target stops here rather than at the first mismatched struct.
static_assert(sizeof(void*) == 4 && sizeof(size_t) == 4, "the browser build is wasm32");
#else
#define WGPU_LAYOUT(x86_64, wasm32) (x86_64)
// The x86-64 column assumes 8-byte pointers and size_t, so a 32-bit native build fails here before
// any struct assert.
static_assert(sizeof(void*) == 8 && sizeof(size_t) == 8, "Dawn's library is 64-bit");
#endif

// ---------------------------------------------------------------------------------------------
// Basic types and constants
// ---------------------------------------------------------------------------------------------

using WGPUFlags = uint64_t;
using WGPUBool = uint32_t;

// WGPUBool is 32 bits wide, unlike C++ bool, so the structs below store these two values in a full
// uint32_t field.
inline constexpr WGPUBool WGPU_TRUE = 1;
inline constexpr WGPUBool WGPU_FALSE = 0;
// All ones as a 64-bit size. WGPUBindGroupEntry.size starts at this value, meaning the binding
// runs from offset to the end of the buffer.
inline constexpr uint64_t WGPU_WHOLE_SIZE = std::numeric_limits<uint64_t>::max();
// The same idea as size_t: 2^64-1 on x86-64 but 2^32-1 on wasm32, so it equals WGPU_WHOLE_SIZE
// only on x86-64.
inline constexpr size_t WGPU_WHOLE_MAP_SIZE = std::numeric_limits<size_t>::max();
// Default of bytesPerRow and rowsPerImage in WGPUTexelCopyBufferLayout; a copy of more than one
// row needs bytesPerRow set explicitly.
inline constexpr uint32_t WGPU_COPY_STRIDE_UNDEFINED = std::numeric_limits<uint32_t>::max();
// Every 32-bit field of WGPULimits and WGPUCompatibilityModeLimits starts at this value, which
// requests nothing for that limit.
inline constexpr uint32_t WGPU_LIMIT_U32_UNDEFINED = std::numeric_limits<uint32_t>::max();
// The 64-bit counterpart, for maxUniformBufferBindingSize, maxStorageBufferBindingSize and
// maxBufferSize.
inline constexpr uint64_t WGPU_LIMIT_U64_UNDEFINED = std::numeric_limits<uint64_t>::max();
// Default of WGPUTextureViewDescriptor.arrayLayerCount: the view takes every layer from
// baseArrayLayer on.
inline constexpr uint32_t WGPU_ARRAY_LAYER_COUNT_UNDEFINED = std::numeric_limits<uint32_t>::max();
// Default of WGPUTextureViewDescriptor.mipLevelCount: the view takes every level from baseMipLevel
// on.
inline constexpr uint32_t WGPU_MIP_LEVEL_COUNT_UNDEFINED = std::numeric_limits<uint32_t>::max();
// A quiet NaN marks the depth clear value as unset, since 0.0 is itself a valid clear depth; only
// the depth-stencil attachment uses it.
inline constexpr float WGPU_DEPTH_CLEAR_VALUE_UNDEFINED = std::numeric_limits<float>::quiet_NaN();
// 2D views must say "undefined" here: 0 would name slice 0 of a 3D texture and fail validation.
inline constexpr uint32_t WGPU_DEPTH_SLICE_UNDEFINED = std::numeric_limits<uint32_t>::max();
// Default of both indices in WGPUPassTimestampWrites: no timestamp is written at that point of the
// pass.
inline constexpr uint32_t WGPU_QUERY_SET_INDEX_UNDEFINED = std::numeric_limits<uint32_t>::max();
// All ones as size_t, so like WGPU_WHOLE_MAP_SIZE it differs between x86-64 and wasm32; it is the
// default length of every WGPUStringView.
inline constexpr size_t WGPU_STRLEN = std::numeric_limits<size_t>::max();

// Opaque object handles; NULL means none.
using WGPUAdapter = struct WGPUAdapterImpl*;
using WGPUBindGroup = struct WGPUBindGroupImpl*;
using WGPUBindGroupLayout = struct WGPUBindGroupLayoutImpl*;
using WGPUBuffer = struct WGPUBufferImpl*;
using WGPUCommandBuffer = struct WGPUCommandBufferImpl*;
using WGPUCommandEncoder = struct WGPUCommandEncoderImpl*;
using WGPUDevice = struct WGPUDeviceImpl*;
using WGPUInstance = struct WGPUInstanceImpl*;
using WGPUPipelineLayout = struct WGPUPipelineLayoutImpl*;
using WGPUQuerySet = struct WGPUQuerySetImpl*;
using WGPUQueue = struct WGPUQueueImpl*;
using WGPURenderPassEncoder = struct WGPURenderPassEncoderImpl*;
using WGPURenderPipeline = struct WGPURenderPipelineImpl*;
using WGPUSampler = struct WGPUSamplerImpl*;
using WGPUShaderModule = struct WGPUShaderModuleImpl*;
using WGPUSurface = struct WGPUSurfaceImpl*;
using WGPUTexture = struct WGPUTextureImpl*;
using WGPUTextureView = struct WGPUTextureViewImpl*;

// ---------------------------------------------------------------------------------------------
// Enums (all 32-bit)
// ---------------------------------------------------------------------------------------------

// Numbered as in this Dawn build, which differs from the newest standard header from R16Uint on.
enum WGPUTextureFormat : uint32_t {
    // Zero means "not set": texture, view and surface-configuration descriptors start here, and a
    // view descriptor left at Undefined takes the texture's own format.
    WGPUTextureFormat_Undefined = 0,
    WGPUTextureFormat_R8Unorm = 1,
    WGPUTextureFormat_R8Snorm = 2,
    WGPUTextureFormat_R8Uint = 3,
    WGPUTextureFormat_R8Sint = 4,
    // texture_format_name.cpp indexes its kCoreNames table by these numbers, so entries 0 to 95
    // there follow this order one for one.
    WGPUTextureFormat_R16Uint = 5,
    WGPUTextureFormat_R16Sint = 6,
    WGPUTextureFormat_R16Float = 7,
    WGPUTextureFormat_RG8Unorm = 8,
    WGPUTextureFormat_RG8Snorm = 9,
    WGPUTextureFormat_RG8Uint = 10,
    WGPUTextureFormat_RG8Sint = 11,
    WGPUTextureFormat_R32Float = 12,
    WGPUTextureFormat_R32Uint = 13,
    WGPUTextureFormat_R32Sint = 14,
    WGPUTextureFormat_RG16Uint = 15,
    WGPUTextureFormat_RG16Sint = 16,
    WGPUTextureFormat_RG16Float = 17,
    WGPUTextureFormat_RGBA8Unorm = 18,
    // Every format with an sRGB variant is followed directly by it: 18/19, 23/24 and each BC, ETC2
    // and ASTC pair below.
    WGPUTextureFormat_RGBA8UnormSrgb = 19,
    WGPUTextureFormat_RGBA8Snorm = 20,
    WGPUTextureFormat_RGBA8Uint = 21,
    WGPUTextureFormat_RGBA8Sint = 22,
    WGPUTextureFormat_BGRA8Unorm = 23,
    WGPUTextureFormat_BGRA8UnormSrgb = 24,
    WGPUTextureFormat_RGB10A2Uint = 25,
    WGPUTextureFormat_RGB10A2Unorm = 26,
    WGPUTextureFormat_RG11B10Ufloat = 27,
    WGPUTextureFormat_RGB9E5Ufloat = 28,
    WGPUTextureFormat_RG32Float = 29,
    WGPUTextureFormat_RG32Uint = 30,
    WGPUTextureFormat_RG32Sint = 31,
    WGPUTextureFormat_RGBA16Uint = 32,
    WGPUTextureFormat_RGBA16Sint = 33,
    WGPUTextureFormat_RGBA16Float = 34,
    WGPUTextureFormat_RGBA32Float = 35,
    WGPUTextureFormat_RGBA32Uint = 36,
    WGPUTextureFormat_RGBA32Sint = 37,
    // The depth and stencil formats take 38 to 43; Depth32FloatStencil8 needs the device feature
    // of the same name.
    WGPUTextureFormat_Stencil8 = 38,
    WGPUTextureFormat_Depth16Unorm = 39,
    WGPUTextureFormat_Depth24Plus = 40,
    WGPUTextureFormat_Depth24PlusStencil8 = 41,
    WGPUTextureFormat_Depth32Float = 42,
    WGPUTextureFormat_Depth32FloatStencil8 = 43,
    // The BC range (44 to 57) needs TextureCompressionBC on the device, and the ETC2/EAC range (58
    // to 67) and the ASTC range (68 to 95) need their own compression features likewise.
    WGPUTextureFormat_BC1RGBAUnorm = 44,
    WGPUTextureFormat_BC1RGBAUnormSrgb = 45,
    WGPUTextureFormat_BC2RGBAUnorm = 46,
    WGPUTextureFormat_BC2RGBAUnormSrgb = 47,
    WGPUTextureFormat_BC3RGBAUnorm = 48,
    WGPUTextureFormat_BC3RGBAUnormSrgb = 49,
    WGPUTextureFormat_BC4RUnorm = 50,
    WGPUTextureFormat_BC4RSnorm = 51,
    WGPUTextureFormat_BC5RGUnorm = 52,
    WGPUTextureFormat_BC5RGSnorm = 53,
    WGPUTextureFormat_BC6HRGBUfloat = 54,
    WGPUTextureFormat_BC6HRGBFloat = 55,
    WGPUTextureFormat_BC7RGBAUnorm = 56,
    WGPUTextureFormat_BC7RGBAUnormSrgb = 57,
    WGPUTextureFormat_ETC2RGB8Unorm = 58,
    WGPUTextureFormat_ETC2RGB8UnormSrgb = 59,
    WGPUTextureFormat_ETC2RGB8A1Unorm = 60,
    WGPUTextureFormat_ETC2RGB8A1UnormSrgb = 61,
    WGPUTextureFormat_ETC2RGBA8Unorm = 62,
    WGPUTextureFormat_ETC2RGBA8UnormSrgb = 63,
    WGPUTextureFormat_EACR11Unorm = 64,
    WGPUTextureFormat_EACR11Snorm = 65,
    WGPUTextureFormat_EACRG11Unorm = 66,
    WGPUTextureFormat_EACRG11Snorm = 67,
    WGPUTextureFormat_ASTC4x4Unorm = 68,
    WGPUTextureFormat_ASTC4x4UnormSrgb = 69,
    WGPUTextureFormat_ASTC5x4Unorm = 70,
    WGPUTextureFormat_ASTC5x4UnormSrgb = 71,
    WGPUTextureFormat_ASTC5x5Unorm = 72,
    WGPUTextureFormat_ASTC5x5UnormSrgb = 73,
    WGPUTextureFormat_ASTC6x5Unorm = 74,
    WGPUTextureFormat_ASTC6x5UnormSrgb = 75,
    WGPUTextureFormat_ASTC6x6Unorm = 76,
    WGPUTextureFormat_ASTC6x6UnormSrgb = 77,
    WGPUTextureFormat_ASTC8x5Unorm = 78,
    WGPUTextureFormat_ASTC8x5UnormSrgb = 79,
    WGPUTextureFormat_ASTC8x6Unorm = 80,
    WGPUTextureFormat_ASTC8x6UnormSrgb = 81,
    WGPUTextureFormat_ASTC8x8Unorm = 82,
    WGPUTextureFormat_ASTC8x8UnormSrgb = 83,
    WGPUTextureFormat_ASTC10x5Unorm = 84,
    WGPUTextureFormat_ASTC10x5UnormSrgb = 85,
    WGPUTextureFormat_ASTC10x6Unorm = 86,
    WGPUTextureFormat_ASTC10x6UnormSrgb = 87,
    WGPUTextureFormat_ASTC10x8Unorm = 88,
    WGPUTextureFormat_ASTC10x8UnormSrgb = 89,
    WGPUTextureFormat_ASTC10x10Unorm = 90,
    WGPUTextureFormat_ASTC10x10UnormSrgb = 91,
    WGPUTextureFormat_ASTC12x10Unorm = 92,
    WGPUTextureFormat_ASTC12x10UnormSrgb = 93,
    WGPUTextureFormat_ASTC12x12Unorm = 94,
    // The last core value; an assert at the end pins it to 95, the last index of the 96-entry
    // kCoreNames.
    WGPUTextureFormat_ASTC12x12UnormSrgb = 95,
    // Dawn's extension formats start at 0x50000; texture_format_name finds their names by
    // subtracting this value, so these six must stay contiguous and in this order.
    WGPUTextureFormat_R16Unorm = 0x50000,
    WGPUTextureFormat_RG16Unorm = 0x50001,
    WGPUTextureFormat_RGBA16Unorm = 0x50002,
    WGPUTextureFormat_R16Snorm = 0x50003,
    WGPUTextureFormat_RG16Snorm = 0x50004,
    WGPUTextureFormat_RGBA16Snorm = 0x50005,
    // External lies beyond both tables, so texture_format_name gives it no name and
    // describe_texture_format prints the number.
    WGPUTextureFormat_External = 0x5000D,
    // Force32 entries mirror the C header, where they force a 32-bit enum; here the uint32_t base
    // already sets the size, which the asserts at the end check for two of the enums.
    WGPUTextureFormat_Force32 = 0x7FFFFFFF,
};

enum WGPUSType : uint32_t {
    // An sType tells the receiving side which struct follows a WGPUChainedStruct header; each
    // chained struct below sets its own tag in its default initialiser.
    WGPUSType_ShaderSourceSPIRV = 1,
    WGPUSType_ShaderSourceWGSL = 2,
    WGPUSType_RenderPassMaxDrawCount = 3,
    WGPUSType_SurfaceSourceMetalLayer = 4,
    WGPUSType_SurfaceSourceWindowsHWND = 5,
    WGPUSType_SurfaceSourceXlibWindow = 6,
    WGPUSType_SurfaceSourceWaylandSurface = 7,
    WGPUSType_SurfaceSourceAndroidNativeWindow = 8,
    WGPUSType_SurfaceSourceXCBWindow = 9,
    // The browser build's canvas (our JS binding's number; Dawn has no such source).
    WGPUSType_SurfaceSourceCanvasHTMLSelector = 0x40000,
    WGPUSType_CompatibilityModeLimits = 0x20000,
    WGPUSType_TextureBindingViewDimensionDescriptor = 0x20001,
    // The tag WGPUDawnInstanceDescriptor carries by default; the struct is chained through its
    // chain() accessor.
    WGPUSType_DawnInstanceDescriptor = 0x50006,
    WGPUSType_DawnTogglesDescriptor = 0x5000A,
    WGPUSType_Force32 = 0x7FFFFFFF,
};

// Only the core features; Dawn's own extensions (0x50000 on) are numbered per build.
enum WGPUFeatureName : uint32_t {
    // Features are requested through WGPUDeviceDescriptor.requiredFeatures and queried with
    // wgpuAdapterHasFeature or wgpuDeviceHasFeature; only the numbers listed here can be named.
    WGPUFeatureName_DepthClipControl = 1,
    WGPUFeatureName_Depth32FloatStencil8 = 2,
    WGPUFeatureName_TimestampQuery = 3,
    WGPUFeatureName_TextureCompressionBC = 4,
    WGPUFeatureName_TextureCompressionBCSliced3D = 5,
    WGPUFeatureName_TextureCompressionETC2 = 6,
    WGPUFeatureName_TextureCompressionASTC = 7,
    WGPUFeatureName_TextureCompressionASTCSliced3D = 8,
    WGPUFeatureName_IndirectFirstInstance = 9,
    WGPUFeatureName_ShaderF16 = 10,
    WGPUFeatureName_RG11B10UfloatRenderable = 11,
    WGPUFeatureName_BGRA8UnormStorage = 12,
    WGPUFeatureName_Float32Filterable = 13,
    WGPUFeatureName_Float32Blendable = 14,
    WGPUFeatureName_ClipDistances = 15,
    WGPUFeatureName_DualSourceBlending = 16,
    WGPUFeatureName_Subgroups = 17,
    // Asserted to 18 at the end, since a wrong number would request a different feature with no
    // compile-time sign.
    WGPUFeatureName_CoreFeaturesAndLimits = 18,
    WGPUFeatureName_Force32 = 0x7FFFFFFF,
};

enum WGPUBackendType : uint32_t {
    // Undefined lets the adapter request use any backend; WGPURequestAdapterOptions defaults to
    // it.
    WGPUBackendType_Undefined = 0,
    WGPUBackendType_Null = 1,
    WGPUBackendType_WebGPU = 2,
    WGPUBackendType_D3D11 = 3,
    WGPUBackendType_D3D12 = 4,
    WGPUBackendType_Metal = 5,
    WGPUBackendType_Vulkan = 6,
    WGPUBackendType_OpenGL = 7,
    WGPUBackendType_OpenGLES = 8,
    WGPUBackendType_Force32 = 0x7FFFFFFF,
};

enum WGPUAdapterType : uint32_t {
    // There is no zero adapter type, so a value-initialised WGPUAdapterInfo holds 0 here until
    // wgpuAdapterGetInfo fills it.
    WGPUAdapterType_DiscreteGPU = 1,
    WGPUAdapterType_IntegratedGPU = 2,
    WGPUAdapterType_CPU = 3,
    WGPUAdapterType_Unknown = 4,
    WGPUAdapterType_Force32 = 0x7FFFFFFF,
};

enum WGPUFeatureLevel : uint32_t {
    // WGPURequestAdapterOptions asks for Core by default instead of leaving this at zero.
    WGPUFeatureLevel_Undefined = 0,
    WGPUFeatureLevel_Compatibility = 1,
    WGPUFeatureLevel_Core = 2,
    WGPUFeatureLevel_Force32 = 0x7FFFFFFF,
};

enum WGPUPowerPreference : uint32_t {
    WGPUPowerPreference_Undefined = 0,
    WGPUPowerPreference_LowPower = 1,
    WGPUPowerPreference_HighPerformance = 2,
    WGPUPowerPreference_Force32 = 0x7FFFFFFF,
};

enum WGPUCallbackMode : uint32_t {
    // WaitAnyOnly callbacks run only inside wgpuInstanceWaitAny on their future,
    // AllowProcessEvents ones also inside wgpuInstanceProcessEvents, and AllowSpontaneous ones may
    // run at any time on any thread.
    WGPUCallbackMode_WaitAnyOnly = 1,
    WGPUCallbackMode_AllowProcessEvents = 2,
    WGPUCallbackMode_AllowSpontaneous = 3,
    WGPUCallbackMode_Force32 = 0x7FFFFFFF,
};

enum WGPUWaitStatus : uint32_t {
    // Success means at least one awaited future completed; TimedOut means none did within the
    // timeout.
    WGPUWaitStatus_Success = 1,
    WGPUWaitStatus_TimedOut = 2,
    WGPUWaitStatus_Error = 3,
    WGPUWaitStatus_Force32 = 0x7FFFFFFF,
};

enum WGPUStatus : uint32_t {
    // Returned by the synchronous getters (instance capabilities, adapter info and limits, device
    // limits, surface capabilities); Success is 1, so a zero-initialised status never reads as
    // success.
    WGPUStatus_Success = 1,
    WGPUStatus_Error = 2,
    WGPUStatus_Force32 = 0x7FFFFFFF,
};

enum WGPURequestAdapterStatus : uint32_t {
    WGPURequestAdapterStatus_Success = 1,
    WGPURequestAdapterStatus_CallbackCancelled = 2,
    // Unavailable means no adapter matched the options, as opposed to Error, a failed request.
    WGPURequestAdapterStatus_Unavailable = 3,
    WGPURequestAdapterStatus_Error = 4,
    WGPURequestAdapterStatus_Force32 = 0x7FFFFFFF,
};

enum WGPURequestDeviceStatus : uint32_t {
    WGPURequestDeviceStatus_Success = 1,
    WGPURequestDeviceStatus_CallbackCancelled = 2,
    WGPURequestDeviceStatus_Error = 3,
    WGPURequestDeviceStatus_Force32 = 0x7FFFFFFF,
};

enum WGPUMapAsyncStatus : uint32_t {
    WGPUMapAsyncStatus_Success = 1,
    WGPUMapAsyncStatus_CallbackCancelled = 2,
    WGPUMapAsyncStatus_Error = 3,
    // Aborted means the mapping was cancelled by an unmap or destroy before it completed.
    WGPUMapAsyncStatus_Aborted = 4,
    WGPUMapAsyncStatus_Force32 = 0x7FFFFFFF,
};

enum WGPUQueueWorkDoneStatus : uint32_t {
    // Success means every piece of work submitted before the request has finished on the GPU.
    WGPUQueueWorkDoneStatus_Success = 1,
    WGPUQueueWorkDoneStatus_CallbackCancelled = 2,
    WGPUQueueWorkDoneStatus_Error = 3,
    WGPUQueueWorkDoneStatus_Force32 = 0x7FFFFFFF,
};

enum WGPUPopErrorScopeStatus : uint32_t {
    // Success says only that the scope was popped; whether it caught an error is told by the
    // WGPUErrorType passed beside it.
    WGPUPopErrorScopeStatus_Success = 1,
    WGPUPopErrorScopeStatus_CallbackCancelled = 2,
    WGPUPopErrorScopeStatus_Error = 3,
    WGPUPopErrorScopeStatus_Force32 = 0x7FFFFFFF,
};

enum WGPUErrorType : uint32_t {
    // What a popped scope reports when nothing inside it failed.
    WGPUErrorType_NoError = 1,
    WGPUErrorType_Validation = 2,
    WGPUErrorType_OutOfMemory = 3,
    WGPUErrorType_Internal = 4,
    WGPUErrorType_Unknown = 5,
    WGPUErrorType_Force32 = 0x7FFFFFFF,
};

enum WGPUErrorFilter : uint32_t {
    // Filters for wgpuDevicePushErrorScope: a scope catches only errors of its own kind, so a
    // validation error passes through an OutOfMemory scope to an outer scope or to the
    // uncaptured-error callback.
    WGPUErrorFilter_Validation = 1,
    WGPUErrorFilter_OutOfMemory = 2,
    WGPUErrorFilter_Internal = 3,
    WGPUErrorFilter_Force32 = 0x7FFFFFFF,
};

enum WGPUDeviceLostReason : uint32_t {
    // Destroyed follows wgpuDeviceDestroy; FailedCreation is reported when the device request
    // itself fails.
    WGPUDeviceLostReason_Unknown = 1,
    WGPUDeviceLostReason_Destroyed = 2,
    WGPUDeviceLostReason_CallbackCancelled = 3,
    WGPUDeviceLostReason_FailedCreation = 4,
    WGPUDeviceLostReason_Force32 = 0x7FFFFFFF,
};

enum WGPULoggingType : uint32_t {
    // Severity of the messages a WGPULoggingCallback receives, least severe first.
    WGPULoggingType_Verbose = 1,
    WGPULoggingType_Info = 2,
    WGPULoggingType_Warning = 3,
    WGPULoggingType_Error = 4,
    WGPULoggingType_Force32 = 0x7FFFFFFF,
};

enum WGPUPresentMode : uint32_t {
    WGPUPresentMode_Undefined = 0,
    // Fifo waits for vertical blank and is the one mode every surface supports; Mailbox and
    // Immediate may not be offered in a surface's presentModes.
    WGPUPresentMode_Fifo = 1,
    WGPUPresentMode_FifoRelaxed = 2,
    WGPUPresentMode_Immediate = 3,
    WGPUPresentMode_Mailbox = 4,
    WGPUPresentMode_Force32 = 0x7FFFFFFF,
};

enum WGPUCompositeAlphaMode : uint32_t {
    // Auto leaves the choice to the implementation; choose_alpha_mode passes the surface's first
    // listed mode instead.
    WGPUCompositeAlphaMode_Auto = 0,
    WGPUCompositeAlphaMode_Opaque = 1,
    WGPUCompositeAlphaMode_Premultiplied = 2,
    WGPUCompositeAlphaMode_Unpremultiplied = 3,
    WGPUCompositeAlphaMode_Inherit = 4,
    WGPUCompositeAlphaMode_Force32 = 0x7FFFFFFF,
};

enum WGPUSurfaceGetCurrentTextureStatus : uint32_t {
    // surface_texture_action maps 1 and 2 to using the texture, 3 to skipping the frame, 4 and 5
    // to reconfiguring and skipping, and 6 and any other value to failure.
    WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal = 1,
    WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal = 2,
    WGPUSurfaceGetCurrentTextureStatus_Timeout = 3,
    WGPUSurfaceGetCurrentTextureStatus_Outdated = 4,
    WGPUSurfaceGetCurrentTextureStatus_Lost = 5,
    WGPUSurfaceGetCurrentTextureStatus_Error = 6,
    WGPUSurfaceGetCurrentTextureStatus_Force32 = 0x7FFFFFFF,
};

enum WGPUTextureDimension : uint32_t {
    // The descriptor default is 2D rather than this zero, so only 1D or 3D textures set it.
    WGPUTextureDimension_Undefined = 0,
    WGPUTextureDimension_1D = 1,
    WGPUTextureDimension_2D = 2,
    WGPUTextureDimension_3D = 3,
    WGPUTextureDimension_Force32 = 0x7FFFFFFF,
};

enum WGPUTextureViewDimension : uint32_t {
    // Undefined lets the view take the texture's own dimension, so a 2D texture gives a 2D view; a
    // default WGPUTextureViewDescriptor keeps it.
    WGPUTextureViewDimension_Undefined = 0,
    WGPUTextureViewDimension_1D = 1,
    WGPUTextureViewDimension_2D = 2,
    WGPUTextureViewDimension_2DArray = 3,
    WGPUTextureViewDimension_Cube = 4,
    WGPUTextureViewDimension_CubeArray = 5,
    WGPUTextureViewDimension_3D = 6,
    WGPUTextureViewDimension_Force32 = 0x7FFFFFFF,
};

enum WGPUTextureAspect : uint32_t {
    // All selects every aspect of the format; the Plane values address single planes of Dawn's
    // multi-planar formats, which texture_format_name leaves unnamed.
    WGPUTextureAspect_Undefined = 0,
    WGPUTextureAspect_All = 1,
    WGPUTextureAspect_StencilOnly = 2,
    WGPUTextureAspect_DepthOnly = 3,
    WGPUTextureAspect_Plane0Only = 0x50000,
    WGPUTextureAspect_Plane1Only = 0x50001,
    WGPUTextureAspect_Plane2Only = 0x50002,
    WGPUTextureAspect_Force32 = 0x7FFFFFFF,
};

enum WGPUAddressMode : uint32_t {
    // Address modes apply per axis (U, V, W); WGPUSamplerDescriptor starts all three at
    // ClampToEdge.
    WGPUAddressMode_Undefined = 0,
    WGPUAddressMode_ClampToEdge = 1,
    WGPUAddressMode_Repeat = 2,
    WGPUAddressMode_MirrorRepeat = 3,
    WGPUAddressMode_Force32 = 0x7FFFFFFF,
};

enum WGPUFilterMode : uint32_t {
    // Nearest is the sampler default; Linear needs a filterable sample type, so 32-bit float
    // textures need Float32Filterable for it.
    WGPUFilterMode_Undefined = 0,
    WGPUFilterMode_Nearest = 1,
    WGPUFilterMode_Linear = 2,
    WGPUFilterMode_Force32 = 0x7FFFFFFF,
};

enum WGPUMipmapFilterMode : uint32_t {
    WGPUMipmapFilterMode_Undefined = 0,
    WGPUMipmapFilterMode_Nearest = 1,
    WGPUMipmapFilterMode_Linear = 2,
    WGPUMipmapFilterMode_Force32 = 0x7FFFFFFF,
};

enum WGPUCompareFunction : uint32_t {
    // Undefined as a sampler's compare makes it a plain, non-comparison sampler, the
    // WGPUSamplerDescriptor default.
    WGPUCompareFunction_Undefined = 0,
    WGPUCompareFunction_Never = 1,
    WGPUCompareFunction_Less = 2,
    WGPUCompareFunction_Equal = 3,
    WGPUCompareFunction_LessEqual = 4,
    WGPUCompareFunction_Greater = 5,
    WGPUCompareFunction_NotEqual = 6,
    WGPUCompareFunction_GreaterEqual = 7,
    WGPUCompareFunction_Always = 8,
    WGPUCompareFunction_Force32 = 0x7FFFFFFF,
};

// In the four binding-type enums 0 means "this member of the layout entry is not used" and
// Undefined (1) is rejected by validation: always give the used member an explicit type.
enum WGPUBufferBindingType : uint32_t {
    WGPUBufferBindingType_BindingNotUsed = 0,
    WGPUBufferBindingType_Undefined = 1,
    // Uniform binds a var<uniform> in WGSL, Storage a var<storage, read_write>, ReadOnlyStorage a
    // var<storage, read>.
    WGPUBufferBindingType_Uniform = 2,
    WGPUBufferBindingType_Storage = 3,
    WGPUBufferBindingType_ReadOnlyStorage = 4,
    WGPUBufferBindingType_Force32 = 0x7FFFFFFF,
};

enum WGPUSamplerBindingType : uint32_t {
    WGPUSamplerBindingType_BindingNotUsed = 0,
    WGPUSamplerBindingType_Undefined = 1,
    // A Filtering sampler needs a Float sample type on the textures it is used with; NonFiltering
    // works with UnfilterableFloat ones; Comparison pairs with Depth textures.
    WGPUSamplerBindingType_Filtering = 2,
    WGPUSamplerBindingType_NonFiltering = 3,
    WGPUSamplerBindingType_Comparison = 4,
    WGPUSamplerBindingType_Force32 = 0x7FFFFFFF,
};

enum WGPUTextureSampleType : uint32_t {
    WGPUTextureSampleType_BindingNotUsed = 0,
    WGPUTextureSampleType_Undefined = 1,
    // Float means filterable float: rgba8unorm qualifies, while rgba32float needs
    // UnfilterableFloat unless Float32Filterable is enabled.
    WGPUTextureSampleType_Float = 2,
    WGPUTextureSampleType_UnfilterableFloat = 3,
    WGPUTextureSampleType_Depth = 4,
    WGPUTextureSampleType_Sint = 5,
    WGPUTextureSampleType_Uint = 6,
    WGPUTextureSampleType_Force32 = 0x7FFFFFFF,
};

enum WGPUStorageTextureAccess : uint32_t {
    WGPUStorageTextureAccess_BindingNotUsed = 0,
    WGPUStorageTextureAccess_Undefined = 1,
    WGPUStorageTextureAccess_WriteOnly = 2,
    WGPUStorageTextureAccess_ReadOnly = 3,
    WGPUStorageTextureAccess_ReadWrite = 4,
    WGPUStorageTextureAccess_Force32 = 0x7FFFFFFF,
};

enum WGPULoadOp : uint32_t {
    // Load keeps the attachment's contents and Clear replaces them with clearValue;
    // begin_loaded_pass and begin_cleared_pass pick one each, and Undefined is rejected for a
    // colour attachment with a view.
    WGPULoadOp_Undefined = 0,
    WGPULoadOp_Load = 1,
    WGPULoadOp_Clear = 2,
    WGPULoadOp_ExpandResolveTexture = 0x50003,
    WGPULoadOp_Force32 = 0x7FFFFFFF,
};

enum WGPUStoreOp : uint32_t {
    WGPUStoreOp_Undefined = 0,
    // Store keeps what the pass rendered; Discard leaves the contents undefined after the pass.
    WGPUStoreOp_Store = 1,
    WGPUStoreOp_Discard = 2,
    WGPUStoreOp_Force32 = 0x7FFFFFFF,
};

enum WGPUPrimitiveTopology : uint32_t {
    // WGPUPrimitiveState defaults to TriangleList; the strip topologies may also set
    // stripIndexFormat for indexed draws.
    WGPUPrimitiveTopology_Undefined = 0,
    WGPUPrimitiveTopology_PointList = 1,
    WGPUPrimitiveTopology_LineList = 2,
    WGPUPrimitiveTopology_LineStrip = 3,
    WGPUPrimitiveTopology_TriangleList = 4,
    WGPUPrimitiveTopology_TriangleStrip = 5,
    WGPUPrimitiveTopology_Force32 = 0x7FFFFFFF,
};

enum WGPUFrontFace : uint32_t {
    // With CCW front faces and CullMode None, the defaults draw triangles of either winding.
    WGPUFrontFace_Undefined = 0,
    WGPUFrontFace_CCW = 1,
    WGPUFrontFace_CW = 2,
    WGPUFrontFace_Force32 = 0x7FFFFFFF,
};

enum WGPUCullMode : uint32_t {
    WGPUCullMode_Undefined = 0,
    WGPUCullMode_None = 1,
    WGPUCullMode_Front = 2,
    WGPUCullMode_Back = 3,
    WGPUCullMode_Force32 = 0x7FFFFFFF,
};

enum WGPUIndexFormat : uint32_t {
    // Undefined is the default stripIndexFormat: allowed for list topologies and for strips drawn
    // without an index buffer.
    WGPUIndexFormat_Undefined = 0,
    WGPUIndexFormat_Uint16 = 1,
    WGPUIndexFormat_Uint32 = 2,
    WGPUIndexFormat_Force32 = 0x7FFFFFFF,
};

enum WGPUBlendOperation : uint32_t {
    WGPUBlendOperation_Undefined = 0,
    WGPUBlendOperation_Add = 1,
    WGPUBlendOperation_Subtract = 2,
    WGPUBlendOperation_ReverseSubtract = 3,
    WGPUBlendOperation_Min = 4,
    WGPUBlendOperation_Max = 5,
    WGPUBlendOperation_Force32 = 0x7FFFFFFF,
};

enum WGPUBlendFactor : uint32_t {
    // Undefined (0) is never a valid factor; a value-initialised WGPUBlendComponent avoids it
    // through its defaults.
    WGPUBlendFactor_Undefined = 0,
    WGPUBlendFactor_Zero = 1,
    WGPUBlendFactor_One = 2,
    WGPUBlendFactor_Src = 3,
    WGPUBlendFactor_OneMinusSrc = 4,
    WGPUBlendFactor_SrcAlpha = 5,
    WGPUBlendFactor_OneMinusSrcAlpha = 6,
    WGPUBlendFactor_Dst = 7,
    WGPUBlendFactor_OneMinusDst = 8,
    WGPUBlendFactor_DstAlpha = 9,
    WGPUBlendFactor_OneMinusDstAlpha = 10,
    WGPUBlendFactor_SrcAlphaSaturated = 11,
    WGPUBlendFactor_Constant = 12,
    WGPUBlendFactor_OneMinusConstant = 13,
    // The Src1 factors read the fragment shader's second blend source and need DualSourceBlending.
    WGPUBlendFactor_Src1 = 14,
    WGPUBlendFactor_OneMinusSrc1 = 15,
    WGPUBlendFactor_Src1Alpha = 16,
    WGPUBlendFactor_OneMinusSrc1Alpha = 17,
    WGPUBlendFactor_Force32 = 0x7FFFFFFF,
};

enum WGPUOptionalBool : uint32_t {
    // False is 0 and Undefined is 2, so a value-initialised field reads False;
    // WGPUDepthStencilState sets depthWriteEnabled to Undefined explicitly.
    WGPUOptionalBool_False = 0,
    WGPUOptionalBool_True = 1,
    WGPUOptionalBool_Undefined = 2,
    WGPUOptionalBool_Force32 = 0x7FFFFFFF,
};

enum WGPUVertexStepMode : uint32_t {
    WGPUVertexStepMode_Undefined = 0,
    WGPUVertexStepMode_Vertex = 1,
    // Instance advances the attribute once per instance instead of once per vertex; it is asserted
    // to 2 at the end.
    WGPUVertexStepMode_Instance = 2,
    WGPUVertexStepMode_Force32 = 0x7FFFFFFF,
};

enum WGPUBufferMapState : uint32_t {
    // wgpuBufferGetMapState reports Pending between wgpuBufferMapAsync and its callback, and
    // Mapped until wgpuBufferUnmap.
    WGPUBufferMapState_Unmapped = 1,
    WGPUBufferMapState_Pending = 2,
    WGPUBufferMapState_Mapped = 3,
    WGPUBufferMapState_Force32 = 0x7FFFFFFF,
};

enum WGPUStencilOperation : uint32_t {
    // WGPUStencilFaceState defaults all three operations to Keep, leaving the stencil contents
    // unchanged.
    WGPUStencilOperation_Undefined = 0,
    WGPUStencilOperation_Keep = 1,
    WGPUStencilOperation_Zero = 2,
    WGPUStencilOperation_Replace = 3,
    WGPUStencilOperation_Invert = 4,
    WGPUStencilOperation_IncrementClamp = 5,
    WGPUStencilOperation_DecrementClamp = 6,
    WGPUStencilOperation_IncrementWrap = 7,
    WGPUStencilOperation_DecrementWrap = 8,
    WGPUStencilOperation_Force32 = 0x7FFFFFFF,
};

enum WGPUVertexFormat : uint32_t {
    // There is no zero value, and WGPUVertexAttribute.format is value-initialised to 0, so every
    // attribute must set its format.
    WGPUVertexFormat_Uint8 = 1,
    WGPUVertexFormat_Uint8x2 = 2,
    WGPUVertexFormat_Uint8x4 = 3,
    WGPUVertexFormat_Sint8 = 4,
    WGPUVertexFormat_Sint8x2 = 5,
    WGPUVertexFormat_Sint8x4 = 6,
    WGPUVertexFormat_Unorm8 = 7,
    WGPUVertexFormat_Unorm8x2 = 8,
    WGPUVertexFormat_Unorm8x4 = 9,
    WGPUVertexFormat_Snorm8 = 10,
    WGPUVertexFormat_Snorm8x2 = 11,
    WGPUVertexFormat_Snorm8x4 = 12,
    WGPUVertexFormat_Uint16 = 13,
    WGPUVertexFormat_Uint16x2 = 14,
    WGPUVertexFormat_Uint16x4 = 15,
    WGPUVertexFormat_Sint16 = 16,
    WGPUVertexFormat_Sint16x2 = 17,
    WGPUVertexFormat_Sint16x4 = 18,
    WGPUVertexFormat_Unorm16 = 19,
    WGPUVertexFormat_Unorm16x2 = 20,
    WGPUVertexFormat_Unorm16x4 = 21,
    WGPUVertexFormat_Snorm16 = 22,
    WGPUVertexFormat_Snorm16x2 = 23,
    WGPUVertexFormat_Snorm16x4 = 24,
    WGPUVertexFormat_Float16 = 25,
    WGPUVertexFormat_Float16x2 = 26,
    WGPUVertexFormat_Float16x4 = 27,
    WGPUVertexFormat_Float32 = 28,
    WGPUVertexFormat_Float32x2 = 29,
    // Float32x3 takes 12 bytes; a buffer's arrayStride covers all attributes of one vertex, e.g.
    // Float32x2 + Float32x4 = 8 + 16 = 24 bytes.
    WGPUVertexFormat_Float32x3 = 30,
    WGPUVertexFormat_Float32x4 = 31,
    WGPUVertexFormat_Uint32 = 32,
    WGPUVertexFormat_Uint32x2 = 33,
    WGPUVertexFormat_Uint32x3 = 34,
    WGPUVertexFormat_Uint32x4 = 35,
    WGPUVertexFormat_Sint32 = 36,
    WGPUVertexFormat_Sint32x2 = 37,
    WGPUVertexFormat_Sint32x3 = 38,
    WGPUVertexFormat_Sint32x4 = 39,
    WGPUVertexFormat_Unorm10_10_10_2 = 40,
    // Reads four bytes in blue, green, red, alpha order and hands them to the shader as an rgba
    // vector.
    WGPUVertexFormat_Unorm8x4BGRA = 41,
    WGPUVertexFormat_Force32 = 0x7FFFFFFF,
};

// ---------------------------------------------------------------------------------------------
// Flags (all 64-bit)
// ---------------------------------------------------------------------------------------------

using WGPUTextureUsage = WGPUFlags;
// Usage bits combine with |: HeadlessGpu::kTargetUsage is 0x10 | 0x4 | 0x1 | 0x2 = 0x17.
inline constexpr WGPUTextureUsage WGPUTextureUsage_None = 0x0;
// CopySrc lets a texture be read back through wgpuCommandEncoderCopyTextureToBuffer; CopyDst lets
// wgpuQueueWriteTexture or a buffer-to-texture copy write it.
inline constexpr WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x1;
inline constexpr WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x2;
inline constexpr WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x4;
inline constexpr WGPUTextureUsage WGPUTextureUsage_StorageBinding = 0x8;
inline constexpr WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x10;
inline constexpr WGPUTextureUsage WGPUTextureUsage_TransientAttachment = 0x20;
inline constexpr WGPUTextureUsage WGPUTextureUsage_StorageAttachment = 0x40;

using WGPUBufferUsage = WGPUFlags;
inline constexpr WGPUBufferUsage WGPUBufferUsage_None = 0x0;
// In core WebGPU MapRead may be combined only with CopyDst, so a read-back buffer is MapRead |
// CopyDst = 0x9.
inline constexpr WGPUBufferUsage WGPUBufferUsage_MapRead = 0x1;
inline constexpr WGPUBufferUsage WGPUBufferUsage_MapWrite = 0x2;
inline constexpr WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x4;
inline constexpr WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x8;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Index = 0x10;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Vertex = 0x20;
// A uniform binding's size must fit maxUniformBufferBindingSize and its offset be a multiple of
// minUniformBufferOffsetAlignment.
inline constexpr WGPUBufferUsage WGPUBufferUsage_Uniform = 0x40;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Storage = 0x80;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Indirect = 0x100;
inline constexpr WGPUBufferUsage WGPUBufferUsage_QueryResolve = 0x200;

using WGPUShaderStage = WGPUFlags;
inline constexpr WGPUShaderStage WGPUShaderStage_None = 0x0;
// Stage bits form a bind-group-layout entry's visibility: Vertex | Fragment = 0x3 exposes a
// binding to both stages.
inline constexpr WGPUShaderStage WGPUShaderStage_Vertex = 0x1;
inline constexpr WGPUShaderStage WGPUShaderStage_Fragment = 0x2;
inline constexpr WGPUShaderStage WGPUShaderStage_Compute = 0x4;

using WGPUColorWriteMask = WGPUFlags;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_None = 0x0;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Red = 0x1;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Green = 0x2;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Blue = 0x4;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Alpha = 0x8;
// All is the OR of the four channel bits, 1 | 2 | 4 | 8 = 0xF, and the default writeMask of
// WGPUColorTargetState.
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_All = 0xF;

using WGPUMapMode = WGPUFlags;
inline constexpr WGPUMapMode WGPUMapMode_None = 0x0;
// Modes for wgpuBufferMapAsync; Read needs a buffer created with MapRead usage, Write one created
// with MapWrite.
inline constexpr WGPUMapMode WGPUMapMode_Read = 0x1;
inline constexpr WGPUMapMode WGPUMapMode_Write = 0x2;

// ---------------------------------------------------------------------------------------------
// Callback function types: their own arguments, then two user pointers.
// ---------------------------------------------------------------------------------------------

struct WGPUStringView;

extern "C" {
using WGPURequestAdapterCallback = void (*)(WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                            WGPUStringView message, void* userdata1,
                                            void* userdata2);
using WGPURequestDeviceCallback = void (*)(WGPURequestDeviceStatus status, WGPUDevice device,
                                           WGPUStringView message, void* userdata1,
                                           void* userdata2);
using WGPUBufferMapCallback = void (*)(WGPUMapAsyncStatus status, WGPUStringView message,
                                       void* userdata1, void* userdata2);
// This build passes a message here; declaring it without one shifts the user pointers.
using WGPUQueueWorkDoneCallback = void (*)(WGPUQueueWorkDoneStatus status, WGPUStringView message,
                                           void* userdata1, void* userdata2);
using WGPUDeviceLostCallback = void (*)(const WGPUDevice* device, WGPUDeviceLostReason reason,
                                        WGPUStringView message, void* userdata1, void* userdata2);
using WGPUUncapturedErrorCallback = void (*)(const WGPUDevice* device, WGPUErrorType type,
                                             WGPUStringView message, void* userdata1,
                                             void* userdata2);
using WGPUPopErrorScopeCallback = void (*)(WGPUPopErrorScopeStatus status, WGPUErrorType type,
                                           WGPUStringView message, void* userdata1,
                                           void* userdata2);
using WGPULoggingCallback = void (*)(WGPULoggingType type, WGPUStringView message, void* userdata1,
                                     void* userdata2);
}

// ---------------------------------------------------------------------------------------------
// Structs. x86-64 offsets hold on Linux and Windows alike (the API has no `long`); wasm32 ones
// follow from 4-byte pointers and sizes.
// ---------------------------------------------------------------------------------------------

// A string with an explicit length; WGPU_STRLEN means NUL-terminated, {NULL, WGPU_STRLEN} absent.
struct WGPUStringView {
    // Both defaults together give the absent string, so a label or entry point never set reads as
    // absent; an absent entry point makes a pipeline use the module's only entry point for that
    // stage.
    const char* data = nullptr;
    size_t length = WGPU_STRLEN;
};
// 16 bytes on x86-64 (pointer plus size_t) and 8 on wasm32; most descriptors embed it by value, so
// every offset after a label differs between the targets by this much.
static_assert(sizeof(WGPUStringView) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUStringView, data) == 0);
static_assert(offsetof(WGPUStringView, length) == WGPU_LAYOUT(8, 4));

// This build uses one chain type for input and output chains.
struct WGPUChainedStruct {
    // Each chained struct embeds this header as its first member, or repeats its two members first
    // as WGPUDawnInstanceDescriptor does, so a pointer to the header is a pointer to the whole
    // struct.
    WGPUChainedStruct* next = nullptr;
    WGPUSType sType{};
};
static_assert(sizeof(WGPUChainedStruct) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUChainedStruct, next) == 0);
static_assert(offsetof(WGPUChainedStruct, sType) == WGPU_LAYOUT(8, 4));

struct WGPUFuture {
    // Returned by the asynchronous calls (adapter and device requests, buffer mapping, work done,
    // error-scope pop) and awaited with wgpuInstanceWaitAny.
    uint64_t id = 0;
};
static_assert(sizeof(WGPUFuture) == 8);

struct WGPUFutureWaitInfo {
    // The future to wait for; wgpuInstanceWaitAny sets completed on each entry that finished.
    WGPUFuture future;
    WGPUBool completed = WGPU_FALSE;
};
static_assert(sizeof(WGPUFutureWaitInfo) == 16);
static_assert(offsetof(WGPUFutureWaitInfo, future) == 0);
static_assert(offsetof(WGPUFutureWaitInfo, completed) == 8);

struct WGPUColor {
    // Components are doubles; a value-initialised colour is transparent black, while
    // begin_cleared_pass defaults to {0, 0, 0, 1}.
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};
static_assert(sizeof(WGPUColor) == 32);
static_assert(offsetof(WGPUColor, r) == 0);
static_assert(offsetof(WGPUColor, g) == 8);
static_assert(offsetof(WGPUColor, b) == 16);
static_assert(offsetof(WGPUColor, a) == 24);

struct WGPUExtent3D {
    // width defaults to 0 and must be set; height and depthOrArrayLayers default to 1, so {w}
    // alone describes a 1D extent and {w, h} a single-layer 2D one.
    uint32_t width = 0;
    uint32_t height = 1;
    uint32_t depthOrArrayLayers = 1;
};
static_assert(sizeof(WGPUExtent3D) == 12);
static_assert(offsetof(WGPUExtent3D, width) == 0);
static_assert(offsetof(WGPUExtent3D, height) == 4);
static_assert(offsetof(WGPUExtent3D, depthOrArrayLayers) == 8);

struct WGPUOrigin3D {
    // Texel where a copy starts; z is the array layer or depth slice, and all zeros start at the
    // corner of layer 0.
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
};
static_assert(sizeof(WGPUOrigin3D) == 12);
static_assert(offsetof(WGPUOrigin3D, x) == 0);
static_assert(offsetof(WGPUOrigin3D, y) == 4);
static_assert(offsetof(WGPUOrigin3D, z) == 8);

// --- Callback-info structs (passed by value) ------------------------------------------------

// Every callback-info struct with a mode shares this layout; only the callback type differs.
template <class Callback>
struct WGPUModeCallbackInfo {
    // One template for the six callback-info structs keeps their layouts identical, which the size
    // asserts below check for each alias.
    WGPUChainedStruct* nextInChain = nullptr;
    // WGPUCallbackMode has no zero value, so a value-initialised info must have its mode set
    // before it is passed.
    WGPUCallbackMode mode{};
    Callback callback = nullptr;
    // Both user pointers reach the callback unchanged as its last two arguments.
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};
using WGPURequestAdapterCallbackInfo = WGPUModeCallbackInfo<WGPURequestAdapterCallback>;
using WGPURequestDeviceCallbackInfo = WGPUModeCallbackInfo<WGPURequestDeviceCallback>;
using WGPUBufferMapCallbackInfo = WGPUModeCallbackInfo<WGPUBufferMapCallback>;
using WGPUQueueWorkDoneCallbackInfo = WGPUModeCallbackInfo<WGPUQueueWorkDoneCallback>;
using WGPUPopErrorScopeCallbackInfo = WGPUModeCallbackInfo<WGPUPopErrorScopeCallback>;
using WGPUDeviceLostCallbackInfo = WGPUModeCallbackInfo<WGPUDeviceLostCallback>;
// 40 bytes on x86-64: the 8-byte chain pointer, the 4-byte mode plus 4 of padding, then three
// 8-byte pointers at 16, 24 and 32.
static_assert(sizeof(WGPURequestAdapterCallbackInfo) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPURequestAdapterCallbackInfo, nextInChain) == 0);
static_assert(offsetof(WGPURequestAdapterCallbackInfo, mode) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPURequestAdapterCallbackInfo, callback) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPURequestAdapterCallbackInfo, userdata1) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPURequestAdapterCallbackInfo, userdata2) == WGPU_LAYOUT(32, 16));
static_assert(sizeof(WGPURequestDeviceCallbackInfo) == WGPU_LAYOUT(40, 20));
static_assert(sizeof(WGPUBufferMapCallbackInfo) == WGPU_LAYOUT(40, 20));
static_assert(sizeof(WGPUQueueWorkDoneCallbackInfo) == WGPU_LAYOUT(40, 20));
static_assert(sizeof(WGPUPopErrorScopeCallbackInfo) == WGPU_LAYOUT(40, 20));
static_assert(sizeof(WGPUDeviceLostCallbackInfo) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPUDeviceLostCallbackInfo, callback) == WGPU_LAYOUT(16, 8));

// No mode: the uncaptured-error callback always runs inside the failing call.
struct WGPUUncapturedErrorCallbackInfo {
    WGPUChainedStruct* nextInChain = nullptr;
    // Without a mode the callback sits straight after the chain pointer, at 8 instead of 16.
    WGPUUncapturedErrorCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};
static_assert(sizeof(WGPUUncapturedErrorCallbackInfo) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUUncapturedErrorCallbackInfo, nextInChain) == 0);
static_assert(offsetof(WGPUUncapturedErrorCallbackInfo, callback) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUUncapturedErrorCallbackInfo, userdata1) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUUncapturedErrorCallbackInfo, userdata2) == WGPU_LAYOUT(24, 12));

struct WGPULoggingCallbackInfo {
    // Same shape as the uncaptured-error info; it ends WGPUDawnInstanceDescriptor and is passed by
    // value to wgpuDeviceSetLoggingCallback.
    WGPUChainedStruct* nextInChain = nullptr;
    WGPULoggingCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};
static_assert(sizeof(WGPULoggingCallbackInfo) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPULoggingCallbackInfo, nextInChain) == 0);
static_assert(offsetof(WGPULoggingCallbackInfo, callback) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPULoggingCallbackInfo, userdata1) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPULoggingCallbackInfo, userdata2) == WGPU_LAYOUT(24, 12));

// --- Instance, adapter, device ---------------------------------------------------------------

struct WGPUInstanceCapabilities {
    WGPUChainedStruct* nextInChain = nullptr;
    // Whether wgpuInstanceWaitAny may be given a non-zero timeout; timedWaitAnyMaxCount caps how
    // many futures such a timed wait may take.
    WGPUBool timedWaitAnyEnable = WGPU_FALSE;
    size_t timedWaitAnyMaxCount = 0;
};
// 24 on x86-64: the WGPUBool at 8 is padded to 16 for the size_t.
static_assert(sizeof(WGPUInstanceCapabilities) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUInstanceCapabilities, nextInChain) == 0);
static_assert(offsetof(WGPUInstanceCapabilities, timedWaitAnyEnable) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUInstanceCapabilities, timedWaitAnyMaxCount) == WGPU_LAYOUT(16, 8));

// This build has capabilities here, not the newer header's required-feature arrays.
struct WGPUInstanceDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    // Embedded by value, so the descriptor is 8 + 24 = 32 bytes on x86-64 and 4 + 12 = 16 on
    // wasm32.
    WGPUInstanceCapabilities capabilities;
};
static_assert(sizeof(WGPUInstanceDescriptor) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUInstanceDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUInstanceDescriptor, capabilities) == WGPU_LAYOUT(8, 4));

// Dawn's own instance options (dawn::native::DawnInstanceDescriptor), chained into
// WGPUInstanceDescriptor with sType 0x50006. Used only for its logging callback: errors the
// instance reports itself (a refused surface, a failed capability query) have no other way out
// but Dawn's own stderr line.
//
// It is a C++ struct deriving from the 16-byte chained-struct header, and this revision of it
// has no alignas on its first member, so the Itanium C++ ABI (Linux) places that member in the
// header's tail padding: offsets 12, 16, 24, 32, 36, then a WGPULoggingCallbackInfo at 40.
// Observed on Linux: a mirror with the count at 16 crashed in InstanceBase::Initialize, this one
// delivers a refused surface descriptor's text with both userdata pointers intact
// (tests/gpu_context_test.cpp). The MSVC ABI of the Windows DLL never reuses tail padding, so
// there the layout differs and is unverified: the demo chains this struct on Linux only
// (kHaveDawnInstanceDescriptor). Backend validation must say Disabled (2), as 0 means Full.
enum WGPUDawnBackendValidationLevel : int32_t {
    WGPUDawnBackendValidationLevel_Full = 0,
    WGPUDawnBackendValidationLevel_Partial = 1,
    WGPUDawnBackendValidationLevel_Disabled = 2,
};
#if defined(_WIN32)
// On Windows the struct below is not declared at all, so code naming it needs the same #if as well
// as this constant.
inline constexpr bool kHaveDawnInstanceDescriptor = false;
#else
inline constexpr bool kHaveDawnInstanceDescriptor = true;
struct WGPUDawnInstanceDescriptor {
    // next and sType repeat WGPUChainedStruct's two members at the same offsets, which is what
    // lets chain() treat the start of the struct as a chain header.
    WGPUChainedStruct* next = nullptr;
    WGPUSType sType = WGPUSType_DawnInstanceDescriptor;
    // At 12 on x86-64, inside the 16 bytes a WGPUChainedStruct takes; on wasm32 at 8, right after
    // the 8-byte header.
    uint32_t additionalRuntimeSearchPathsCount = 0;  // in the header's tail padding
    const char* const* additionalRuntimeSearchPaths = nullptr;
    void* platform = nullptr;  // dawn::platform::Platform*; null = Dawn's default
    WGPUDawnBackendValidationLevel backendValidationLevel = WGPUDawnBackendValidationLevel_Disabled;
    bool beginCaptureOnStartup = false;
    // Its callback receives the instance's own messages, together with the userdata1 and userdata2
    // set here.
    WGPULoggingCallbackInfo loggingCallbackInfo{};

    // The chained-struct header as Dawn walks the chain.
    WGPUChainedStruct* chain() { return reinterpret_cast<WGPUChainedStruct*>(this); }
};
// 72 = 40 + 32 on x86-64, where the logging info ends the struct; 44 = 28 + 16 on wasm32.
static_assert(sizeof(WGPUDawnInstanceDescriptor) == WGPU_LAYOUT(72, 44));
static_assert(offsetof(WGPUDawnInstanceDescriptor, sType) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUDawnInstanceDescriptor, additionalRuntimeSearchPathsCount) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUDawnInstanceDescriptor, additionalRuntimeSearchPaths) == WGPU_LAYOUT(16, 12));
static_assert(offsetof(WGPUDawnInstanceDescriptor, platform) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUDawnInstanceDescriptor, backendValidationLevel) == WGPU_LAYOUT(32, 20));
// beginCaptureOnStartup is a one-byte bool at 36, so 3 bytes of padding come before the
// 8-byte-aligned logging info at 40.
static_assert(offsetof(WGPUDawnInstanceDescriptor, beginCaptureOnStartup) == WGPU_LAYOUT(36, 24));
static_assert(offsetof(WGPUDawnInstanceDescriptor, loggingCallbackInfo) == WGPU_LAYOUT(40, 28));
#endif

struct WGPURequestAdapterOptions {
    WGPUChainedStruct* nextInChain = nullptr;
    // Core by default, so a request left at defaults never asks for a compatibility-mode adapter.
    WGPUFeatureLevel featureLevel = WGPUFeatureLevel_Core;
    // Undefined leaves the choice between integrated and discrete GPUs to the implementation.
    WGPUPowerPreference powerPreference = WGPUPowerPreference_Undefined;
    // WGPU_TRUE demands a fallback (software) adapter; the request then reports Unavailable if
    // there is none.
    WGPUBool forceFallbackAdapter = WGPU_FALSE;
    WGPUBackendType backendType = WGPUBackendType_Undefined;
    // A surface the adapter must be able to present to; null for offscreen use.
    WGPUSurface compatibleSurface = nullptr;
};
static_assert(sizeof(WGPURequestAdapterOptions) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPURequestAdapterOptions, nextInChain) == 0);
static_assert(offsetof(WGPURequestAdapterOptions, featureLevel) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPURequestAdapterOptions, powerPreference) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPURequestAdapterOptions, forceFallbackAdapter) == WGPU_LAYOUT(16, 12));
static_assert(offsetof(WGPURequestAdapterOptions, backendType) == WGPU_LAYOUT(20, 16));
static_assert(offsetof(WGPURequestAdapterOptions, compatibleSurface) == WGPU_LAYOUT(24, 20));

struct WGPUAdapterInfo {
    WGPUChainedStruct* nextInChain = nullptr;
    // The four strings belong to the library once wgpuAdapterGetInfo has filled them;
    // wgpuAdapterInfoFreeMembers releases them and takes the struct by value.
    WGPUStringView vendor;
    WGPUStringView architecture;
    WGPUStringView device;
    WGPUStringView description;
    WGPUBackendType backendType{};
    WGPUAdapterType adapterType{};
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    uint32_t subgroupMinSize = 0;
    uint32_t subgroupMaxSize = 0;
};
// 96 on x86-64: four 16-byte strings after the chain pointer fill 8 to 72, then six 4-byte fields
// 72 to 96; on wasm32 4 + 32 + 24 = 60.
static_assert(sizeof(WGPUAdapterInfo) == WGPU_LAYOUT(96, 60));
static_assert(offsetof(WGPUAdapterInfo, nextInChain) == 0);
static_assert(offsetof(WGPUAdapterInfo, vendor) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUAdapterInfo, architecture) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUAdapterInfo, device) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPUAdapterInfo, description) == WGPU_LAYOUT(56, 28));
static_assert(offsetof(WGPUAdapterInfo, backendType) == WGPU_LAYOUT(72, 36));
static_assert(offsetof(WGPUAdapterInfo, adapterType) == WGPU_LAYOUT(76, 40));
static_assert(offsetof(WGPUAdapterInfo, vendorID) == WGPU_LAYOUT(80, 44));
static_assert(offsetof(WGPUAdapterInfo, deviceID) == WGPU_LAYOUT(84, 48));
static_assert(offsetof(WGPUAdapterInfo, subgroupMinSize) == WGPU_LAYOUT(88, 52));
static_assert(offsetof(WGPUAdapterInfo, subgroupMaxSize) == WGPU_LAYOUT(92, 56));

// 152 bytes in this build: the four vertex/fragment storage limits live in
// WGPUCompatibilityModeLimits instead. Unrequested limits must stay "undefined", not zero.
struct WGPULimits {
    // A struct passed as requiredLimits requests only the fields moved off the undefined value;
    // wgpuDeviceGetLimits and wgpuAdapterGetLimits fill in the actual values.
    WGPUChainedStruct* nextInChain = nullptr;
    uint32_t maxTextureDimension1D = WGPU_LIMIT_U32_UNDEFINED;
    // The one limit RenderSize::fits_error reads; it bounds both sides of every 2D texture and so
    // the render size.
    uint32_t maxTextureDimension2D = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxTextureDimension3D = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxTextureArrayLayers = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxBindGroups = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxBindGroupsPlusVertexBuffers = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxBindingsPerBindGroup = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxDynamicUniformBuffersPerPipelineLayout = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxDynamicStorageBuffersPerPipelineLayout = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxSampledTexturesPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxSamplersPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxStorageBuffersPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxStorageTexturesPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxUniformBuffersPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    // The 64-bit limits sit at 64, 72 and 96 on both targets: 8-byte alignment lands them there
    // once the shorter wasm32 pointer has been padded out.
    uint64_t maxUniformBufferBindingSize = WGPU_LIMIT_U64_UNDEFINED;
    uint64_t maxStorageBufferBindingSize = WGPU_LIMIT_U64_UNDEFINED;
    uint32_t minUniformBufferOffsetAlignment = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t minStorageBufferOffsetAlignment = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxVertexBuffers = WGPU_LIMIT_U32_UNDEFINED;
    uint64_t maxBufferSize = WGPU_LIMIT_U64_UNDEFINED;
    uint32_t maxVertexAttributes = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxVertexBufferArrayStride = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxInterStageShaderVariables = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxColorAttachments = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxColorAttachmentBytesPerSample = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupStorageSize = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeInvocationsPerWorkgroup = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupSizeX = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupSizeY = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupSizeZ = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupsPerDimension = WGPU_LIMIT_U32_UNDEFINED;
    // Ends at 148 + 4, giving the asserted 152 on both targets.
    uint32_t maxImmediateSize = WGPU_LIMIT_U32_UNDEFINED;
};
static_assert(sizeof(WGPULimits) == 152);
static_assert(offsetof(WGPULimits, nextInChain) == 0);
static_assert(offsetof(WGPULimits, maxTextureDimension1D) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPULimits, maxTextureDimension2D) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPULimits, maxTextureDimension3D) == WGPU_LAYOUT(16, 12));
static_assert(offsetof(WGPULimits, maxTextureArrayLayers) == WGPU_LAYOUT(20, 16));
static_assert(offsetof(WGPULimits, maxBindGroups) == WGPU_LAYOUT(24, 20));
static_assert(offsetof(WGPULimits, maxBindGroupsPlusVertexBuffers) == WGPU_LAYOUT(28, 24));
static_assert(offsetof(WGPULimits, maxBindingsPerBindGroup) == WGPU_LAYOUT(32, 28));
static_assert(offsetof(WGPULimits, maxDynamicUniformBuffersPerPipelineLayout) == WGPU_LAYOUT(36, 32));
static_assert(offsetof(WGPULimits, maxDynamicStorageBuffersPerPipelineLayout) == WGPU_LAYOUT(40, 36));
static_assert(offsetof(WGPULimits, maxSampledTexturesPerShaderStage) == WGPU_LAYOUT(44, 40));
static_assert(offsetof(WGPULimits, maxSamplersPerShaderStage) == WGPU_LAYOUT(48, 44));
static_assert(offsetof(WGPULimits, maxStorageBuffersPerShaderStage) == WGPU_LAYOUT(52, 48));
static_assert(offsetof(WGPULimits, maxStorageTexturesPerShaderStage) == WGPU_LAYOUT(56, 52));
static_assert(offsetof(WGPULimits, maxUniformBuffersPerShaderStage) == WGPU_LAYOUT(60, 56));
static_assert(offsetof(WGPULimits, maxUniformBufferBindingSize) == 64);
static_assert(offsetof(WGPULimits, maxStorageBufferBindingSize) == 72);
static_assert(offsetof(WGPULimits, minUniformBufferOffsetAlignment) == 80);
static_assert(offsetof(WGPULimits, minStorageBufferOffsetAlignment) == 84);
static_assert(offsetof(WGPULimits, maxVertexBuffers) == 88);
static_assert(offsetof(WGPULimits, maxBufferSize) == 96);
static_assert(offsetof(WGPULimits, maxVertexAttributes) == 104);
static_assert(offsetof(WGPULimits, maxVertexBufferArrayStride) == 108);
static_assert(offsetof(WGPULimits, maxInterStageShaderVariables) == 112);
static_assert(offsetof(WGPULimits, maxColorAttachments) == 116);
static_assert(offsetof(WGPULimits, maxColorAttachmentBytesPerSample) == 120);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupStorageSize) == 124);
static_assert(offsetof(WGPULimits, maxComputeInvocationsPerWorkgroup) == 128);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupSizeX) == 132);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupSizeY) == 136);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupSizeZ) == 140);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupsPerDimension) == 144);
static_assert(offsetof(WGPULimits, maxImmediateSize) == 148);

// Chained into WGPULimits.nextInChain.
struct WGPUCompatibilityModeLimits {
    WGPUChainedStruct chain{nullptr, WGPUSType_CompatibilityModeLimits};
    // The same undefined defaults as WGPULimits, so chaining this struct unchanged requests
    // nothing extra.
    uint32_t maxStorageBuffersInVertexStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxStorageTexturesInVertexStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxStorageBuffersInFragmentStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxStorageTexturesInFragmentStage = WGPU_LIMIT_U32_UNDEFINED;
};
static_assert(sizeof(WGPUCompatibilityModeLimits) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUCompatibilityModeLimits, chain) == 0);
static_assert(offsetof(WGPUCompatibilityModeLimits, maxStorageBuffersInVertexStage) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUCompatibilityModeLimits, maxStorageTexturesInVertexStage) == WGPU_LAYOUT(20, 12));
static_assert(offsetof(WGPUCompatibilityModeLimits, maxStorageBuffersInFragmentStage) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUCompatibilityModeLimits, maxStorageTexturesInFragmentStage) == WGPU_LAYOUT(28, 20));

struct WGPUQueueDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    // The default queue's label; the queue itself comes from wgpuDeviceGetQueue.
    WGPUStringView label;
};
static_assert(sizeof(WGPUQueueDescriptor) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUQueueDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUQueueDescriptor, label) == WGPU_LAYOUT(8, 4));

struct WGPUDeviceDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    // requiredFeatures points at requiredFeatureCount features; one the adapter lacks makes the
    // device request fail.
    size_t requiredFeatureCount = 0;
    const WGPUFeatureName* requiredFeatures = nullptr;
    // Null requests the default limits; otherwise a WGPULimits whose unset fields stay undefined.
    const WGPULimits* requiredLimits = nullptr;
    // Embedded by value (24 bytes on x86-64), not a pointer.
    WGPUQueueDescriptor defaultQueue;
    // Its mode must be set like every mode struct's; the callback is called when the device is
    // lost or destroyed.
    WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
    // Receives the errors no pushed error scope catches.
    WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
};
// 144 on x86-64 = 8 + 16 + 8 + 8 + 8 + 24 + 40 + 32.
static_assert(sizeof(WGPUDeviceDescriptor) == WGPU_LAYOUT(144, 72));
static_assert(offsetof(WGPUDeviceDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUDeviceDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUDeviceDescriptor, requiredFeatureCount) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUDeviceDescriptor, requiredFeatures) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUDeviceDescriptor, requiredLimits) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPUDeviceDescriptor, defaultQueue) == WGPU_LAYOUT(48, 24));
static_assert(offsetof(WGPUDeviceDescriptor, deviceLostCallbackInfo) == WGPU_LAYOUT(72, 36));
static_assert(offsetof(WGPUDeviceDescriptor, uncapturedErrorCallbackInfo) == WGPU_LAYOUT(112, 56));

// --- Surface ---------------------------------------------------------------------------------

struct WGPUSurfaceDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    // The window source is chained into nextInChain: one of the three source structs below, chosen
    // by platform.
    WGPUStringView label;
};
static_assert(sizeof(WGPUSurfaceDescriptor) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUSurfaceDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUSurfaceDescriptor, label) == WGPU_LAYOUT(8, 4));

// The only surface source the Linux build accepts (no Wayland, no XCB).
struct WGPUSurfaceSourceXlibWindow {
    WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceXlibWindow};
    // The X11 Display pointer and the Window id, a 64-bit XID on x86-64.
    void* display = nullptr;
    uint64_t window = 0;
};
static_assert(sizeof(WGPUSurfaceSourceXlibWindow) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUSurfaceSourceXlibWindow, chain) == 0);
static_assert(offsetof(WGPUSurfaceSourceXlibWindow, display) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUSurfaceSourceXlibWindow, window) == WGPU_LAYOUT(24, 16));

struct WGPUSurfaceSourceWindowsHWND {
    WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceWindowsHWND};
    // The module instance handle and window handle of the Win32 window, both plain pointers here.
    void* hinstance = nullptr;
    void* hwnd = nullptr;
};
// On wasm32 both handles are 4-byte pointers, giving 16 bytes against 32 on x86-64.
static_assert(sizeof(WGPUSurfaceSourceWindowsHWND) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUSurfaceSourceWindowsHWND, chain) == 0);
static_assert(offsetof(WGPUSurfaceSourceWindowsHWND, hinstance) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUSurfaceSourceWindowsHWND, hwnd) == WGPU_LAYOUT(24, 12));

// The browser build's surface source: the canvas that document.querySelector(selector) finds.
struct WGPUSurfaceSourceCanvasHTMLSelector {
    WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceCanvasHTMLSelector};
    // Matched with document.querySelector, which yields the first matching element.
    WGPUStringView selector;
};
static_assert(sizeof(WGPUSurfaceSourceCanvasHTMLSelector) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUSurfaceSourceCanvasHTMLSelector, chain) == 0);
static_assert(offsetof(WGPUSurfaceSourceCanvasHTMLSelector, selector) == WGPU_LAYOUT(16, 8));

// Filled by wgpuSurfaceGetCapabilities; free with wgpuSurfaceCapabilitiesFreeMembers.
struct WGPUSurfaceCapabilities {
    WGPUChainedStruct* nextInChain = nullptr;
    // Usages the surface's textures may be configured with; WGPUSurfaceConfiguration.usage must
    // stay within them.
    WGPUTextureUsage usages = 0;
    // Counts and arrays are filled and owned by the library; SurfaceCapabilities hands them out as
    // spans and frees them in its destructor.
    size_t formatCount = 0;
    const WGPUTextureFormat* formats = nullptr;
    size_t presentModeCount = 0;
    const WGPUPresentMode* presentModes = nullptr;
    size_t alphaModeCount = 0;
    const WGPUCompositeAlphaMode* alphaModes = nullptr;
};
static_assert(sizeof(WGPUSurfaceCapabilities) == WGPU_LAYOUT(64, 40));
static_assert(offsetof(WGPUSurfaceCapabilities, nextInChain) == 0);
// usages is 64-bit, so it sits at 8 on both targets and formatCount at 16, wasm32 padding its
// 4-byte chain pointer.
static_assert(offsetof(WGPUSurfaceCapabilities, usages) == 8);
static_assert(offsetof(WGPUSurfaceCapabilities, formatCount) == 16);
static_assert(offsetof(WGPUSurfaceCapabilities, formats) == WGPU_LAYOUT(24, 20));
static_assert(offsetof(WGPUSurfaceCapabilities, presentModeCount) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUSurfaceCapabilities, presentModes) == WGPU_LAYOUT(40, 28));
static_assert(offsetof(WGPUSurfaceCapabilities, alphaModeCount) == WGPU_LAYOUT(48, 32));
static_assert(offsetof(WGPUSurfaceCapabilities, alphaModes) == WGPU_LAYOUT(56, 36));

// This build has no desired-maximum-frame-latency field: Dawn picks the swapchain depth itself.
struct WGPUSurfaceConfiguration {
    WGPUChainedStruct* nextInChain = nullptr;
    // The device whose textures the surface hands out; a new configure or wgpuSurfaceUnconfigure
    // ends the tie.
    WGPUDevice device = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    // RenderAttachment by default, so a render pass can draw into the acquired texture.
    WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment;
    // Width and height must not be 0; clamp_surface_size raises a minimised window's 0 to 1.
    uint32_t width = 0;
    uint32_t height = 0;
    // Extra formats that views of the surface texture may take, such as the sRGB twin of a linear
    // format.
    size_t viewFormatCount = 0;
    const WGPUTextureFormat* viewFormats = nullptr;
    // Auto leaves the alpha mode to the implementation; choose_alpha_mode supplies the surface's
    // first listed mode instead.
    WGPUCompositeAlphaMode alphaMode = WGPUCompositeAlphaMode_Auto;
    // A zero here (Undefined) is rejected by Configure, so the default is the one valid mode.
    WGPUPresentMode presentMode = WGPUPresentMode_Fifo;
};
static_assert(sizeof(WGPUSurfaceConfiguration) == WGPU_LAYOUT(64, 48));
static_assert(offsetof(WGPUSurfaceConfiguration, nextInChain) == 0);
static_assert(offsetof(WGPUSurfaceConfiguration, device) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUSurfaceConfiguration, format) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUSurfaceConfiguration, usage) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUSurfaceConfiguration, width) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUSurfaceConfiguration, height) == WGPU_LAYOUT(36, 28));
static_assert(offsetof(WGPUSurfaceConfiguration, viewFormatCount) == WGPU_LAYOUT(40, 32));
static_assert(offsetof(WGPUSurfaceConfiguration, viewFormats) == WGPU_LAYOUT(48, 36));
static_assert(offsetof(WGPUSurfaceConfiguration, alphaMode) == WGPU_LAYOUT(56, 40));
static_assert(offsetof(WGPUSurfaceConfiguration, presentMode) == WGPU_LAYOUT(60, 44));

struct WGPUSurfaceTexture {
    WGPUChainedStruct* nextInChain = nullptr;
    // Null or a texture depending on status; acquire_surface_texture wraps it in an owner before
    // looking at the status.
    WGPUTexture texture = nullptr;
    // The status enum has no zero value, so an untouched struct matches none of the statuses and
    // maps to Fail.
    WGPUSurfaceGetCurrentTextureStatus status{};
};
static_assert(sizeof(WGPUSurfaceTexture) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUSurfaceTexture, nextInChain) == 0);
static_assert(offsetof(WGPUSurfaceTexture, texture) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUSurfaceTexture, status) == WGPU_LAYOUT(16, 8));

// --- Resources and copies --------------------------------------------------------------------

struct WGPUTextureDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    // None is not a valid texture usage; kTargetUsage is the usual choice for offscreen targets.
    WGPUTextureUsage usage = WGPUTextureUsage_None;
    WGPUTextureDimension dimension = WGPUTextureDimension_2D;
    WGPUExtent3D size;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    // One mip level and one sample by default; read_texture and write_texture work on level 0.
    uint32_t mipLevelCount = 1;
    uint32_t sampleCount = 1;
    // Formats the texture's views may use besides its own, such as its sRGB or linear twin.
    size_t viewFormatCount = 0;
    const WGPUTextureFormat* viewFormats = nullptr;
};
static_assert(sizeof(WGPUTextureDescriptor) == WGPU_LAYOUT(80, 64));
static_assert(offsetof(WGPUTextureDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUTextureDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUTextureDescriptor, usage) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUTextureDescriptor, dimension) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUTextureDescriptor, size) == WGPU_LAYOUT(36, 28));
static_assert(offsetof(WGPUTextureDescriptor, format) == WGPU_LAYOUT(48, 40));
static_assert(offsetof(WGPUTextureDescriptor, mipLevelCount) == WGPU_LAYOUT(52, 44));
static_assert(offsetof(WGPUTextureDescriptor, sampleCount) == WGPU_LAYOUT(56, 48));
static_assert(offsetof(WGPUTextureDescriptor, viewFormatCount) == WGPU_LAYOUT(64, 52));
static_assert(offsetof(WGPUTextureDescriptor, viewFormats) == WGPU_LAYOUT(72, 56));

struct WGPUTextureViewDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    // Undefined format and dimension take the texture's own, as the null descriptor in
    // acquire_surface_texture does.
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUTextureViewDimension dimension = WGPUTextureViewDimension_Undefined;
    uint32_t baseMipLevel = 0;
    uint32_t mipLevelCount = WGPU_MIP_LEVEL_COUNT_UNDEFINED;
    uint32_t baseArrayLayer = 0;
    uint32_t arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
    // All is the one aspect colour textures have; depth-stencil views may pick DepthOnly or
    // StencilOnly.
    WGPUTextureAspect aspect = WGPUTextureAspect_All;
    // None makes the view inherit the texture's usage.
    WGPUTextureUsage usage = WGPUTextureUsage_None;
};
static_assert(sizeof(WGPUTextureViewDescriptor) == WGPU_LAYOUT(64, 48));
static_assert(offsetof(WGPUTextureViewDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUTextureViewDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUTextureViewDescriptor, format) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUTextureViewDescriptor, dimension) == WGPU_LAYOUT(28, 16));
static_assert(offsetof(WGPUTextureViewDescriptor, baseMipLevel) == WGPU_LAYOUT(32, 20));
static_assert(offsetof(WGPUTextureViewDescriptor, mipLevelCount) == WGPU_LAYOUT(36, 24));
static_assert(offsetof(WGPUTextureViewDescriptor, baseArrayLayer) == WGPU_LAYOUT(40, 28));
static_assert(offsetof(WGPUTextureViewDescriptor, arrayLayerCount) == WGPU_LAYOUT(44, 32));
static_assert(offsetof(WGPUTextureViewDescriptor, aspect) == WGPU_LAYOUT(48, 36));
static_assert(offsetof(WGPUTextureViewDescriptor, usage) == WGPU_LAYOUT(56, 40));

// An all-zero sampler descriptor is invalid (anisotropy 0), hence the defaults.
struct WGPUSamplerDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    WGPUAddressMode addressModeU = WGPUAddressMode_ClampToEdge;
    WGPUAddressMode addressModeV = WGPUAddressMode_ClampToEdge;
    WGPUAddressMode addressModeW = WGPUAddressMode_ClampToEdge;
    WGPUFilterMode magFilter = WGPUFilterMode_Nearest;
    WGPUFilterMode minFilter = WGPUFilterMode_Nearest;
    WGPUMipmapFilterMode mipmapFilter = WGPUMipmapFilterMode_Nearest;
    // Level-of-detail clamp range; 32 is the standard default maximum.
    float lodMinClamp = 0.0f;
    float lodMaxClamp = 32.0f;
    WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
    // A value above 1 requires Linear min, mag and mipmap filters.
    uint16_t maxAnisotropy = 1;
};
// The uint16_t at 60 ends at 62, padded to 64 on x86-64; on wasm32 it ends at 50, padded to 52.
static_assert(sizeof(WGPUSamplerDescriptor) == WGPU_LAYOUT(64, 52));
static_assert(offsetof(WGPUSamplerDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUSamplerDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUSamplerDescriptor, addressModeU) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUSamplerDescriptor, addressModeV) == WGPU_LAYOUT(28, 16));
static_assert(offsetof(WGPUSamplerDescriptor, addressModeW) == WGPU_LAYOUT(32, 20));
static_assert(offsetof(WGPUSamplerDescriptor, magFilter) == WGPU_LAYOUT(36, 24));
static_assert(offsetof(WGPUSamplerDescriptor, minFilter) == WGPU_LAYOUT(40, 28));
static_assert(offsetof(WGPUSamplerDescriptor, mipmapFilter) == WGPU_LAYOUT(44, 32));
static_assert(offsetof(WGPUSamplerDescriptor, lodMinClamp) == WGPU_LAYOUT(48, 36));
static_assert(offsetof(WGPUSamplerDescriptor, lodMaxClamp) == WGPU_LAYOUT(52, 40));
static_assert(offsetof(WGPUSamplerDescriptor, compare) == WGPU_LAYOUT(56, 44));
static_assert(offsetof(WGPUSamplerDescriptor, maxAnisotropy) == WGPU_LAYOUT(60, 48));

struct WGPUBufferDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    WGPUBufferUsage usage = WGPUBufferUsage_None;
    // Size in bytes; with mappedAtCreation it must be a multiple of 4.
    uint64_t size = 0;
    // WGPU_TRUE maps the buffer at creation, so its contents can be written through
    // wgpuBufferGetMappedRange before first use, even without MapWrite usage.
    WGPUBool mappedAtCreation = WGPU_FALSE;
};
static_assert(sizeof(WGPUBufferDescriptor) == WGPU_LAYOUT(48, 40));
static_assert(offsetof(WGPUBufferDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUBufferDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUBufferDescriptor, usage) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUBufferDescriptor, size) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUBufferDescriptor, mappedAtCreation) == WGPU_LAYOUT(40, 32));

struct WGPUTexelCopyBufferLayout {
    uint64_t offset = 0;
    // For a texture-to-buffer copy this must be a multiple of 256: a 1000-texel rgba8 row of 4000
    // bytes is padded to 4096, and read_texture returns rows without that padding.
    // wgpuQueueWriteTexture has no such rule.
    uint32_t bytesPerRow = WGPU_COPY_STRIDE_UNDEFINED;
    // Needed only for copies with more than one array layer or depth slice.
    uint32_t rowsPerImage = WGPU_COPY_STRIDE_UNDEFINED;
};
static_assert(sizeof(WGPUTexelCopyBufferLayout) == 16);
static_assert(offsetof(WGPUTexelCopyBufferLayout, offset) == 0);
static_assert(offsetof(WGPUTexelCopyBufferLayout, bytesPerRow) == 8);
static_assert(offsetof(WGPUTexelCopyBufferLayout, rowsPerImage) == 12);

struct WGPUTexelCopyBufferInfo {
    WGPUTexelCopyBufferLayout layout;
    WGPUBuffer buffer = nullptr;
};
// 24 on both targets: the 16-byte layout first, then the buffer pointer at 16, padded to 24 on
// wasm32 by the 8-byte alignment of offset.
static_assert(sizeof(WGPUTexelCopyBufferInfo) == 24);
static_assert(offsetof(WGPUTexelCopyBufferInfo, layout) == 0);
static_assert(offsetof(WGPUTexelCopyBufferInfo, buffer) == 16);

struct WGPUTexelCopyTextureInfo {
    WGPUTexture texture = nullptr;
    // Level 0 is the full-size image; origin picks the texel where the copy starts.
    uint32_t mipLevel = 0;
    WGPUOrigin3D origin;
    WGPUTextureAspect aspect = WGPUTextureAspect_All;
};
static_assert(sizeof(WGPUTexelCopyTextureInfo) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUTexelCopyTextureInfo, texture) == 0);
static_assert(offsetof(WGPUTexelCopyTextureInfo, mipLevel) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUTexelCopyTextureInfo, origin) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUTexelCopyTextureInfo, aspect) == WGPU_LAYOUT(24, 20));

// --- Binding ---------------------------------------------------------------------------------

// In a bind-group-layout entry exactly one of the four member layouts is used; the others stay
// all-zero (type 0 = not used).
struct WGPUBufferBindingLayout {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUBufferBindingType type = WGPUBufferBindingType_BindingNotUsed;
    // WGPU_TRUE makes the offset a per-call value, given to wgpuRenderPassEncoderSetBindGroup in
    // binding order.
    WGPUBool hasDynamicOffset = WGPU_FALSE;
    // 0 leaves the minimum size to be checked against the shader's use at draw time.
    uint64_t minBindingSize = 0;
};
static_assert(sizeof(WGPUBufferBindingLayout) == 24);
static_assert(offsetof(WGPUBufferBindingLayout, nextInChain) == 0);
static_assert(offsetof(WGPUBufferBindingLayout, type) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUBufferBindingLayout, hasDynamicOffset) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUBufferBindingLayout, minBindingSize) == 16);

struct WGPUSamplerBindingLayout {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUSamplerBindingType type = WGPUSamplerBindingType_BindingNotUsed;
};
static_assert(sizeof(WGPUSamplerBindingLayout) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUSamplerBindingLayout, nextInChain) == 0);
static_assert(offsetof(WGPUSamplerBindingLayout, type) == WGPU_LAYOUT(8, 4));

struct WGPUTextureBindingLayout {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUTextureSampleType sampleType = WGPUTextureSampleType_BindingNotUsed;
    // Undefined means 2D in a layout entry.
    WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
    WGPUBool multisampled = WGPU_FALSE;
};
static_assert(sizeof(WGPUTextureBindingLayout) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUTextureBindingLayout, nextInChain) == 0);
static_assert(offsetof(WGPUTextureBindingLayout, sampleType) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUTextureBindingLayout, viewDimension) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUTextureBindingLayout, multisampled) == WGPU_LAYOUT(16, 12));

struct WGPUStorageTextureBindingLayout {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStorageTextureAccess access = WGPUStorageTextureAccess_BindingNotUsed;
    // A storage texture binding names its exact format, which the shader's texture_storage type
    // must match.
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
};
static_assert(sizeof(WGPUStorageTextureBindingLayout) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUStorageTextureBindingLayout, nextInChain) == 0);
static_assert(offsetof(WGPUStorageTextureBindingLayout, access) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUStorageTextureBindingLayout, format) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUStorageTextureBindingLayout, viewDimension) == WGPU_LAYOUT(16, 12));

struct WGPUBindGroupLayoutEntry {
    WGPUChainedStruct* nextInChain = nullptr;
    // Matches @binding(n) in WGSL within this group.
    uint32_t binding = 0;
    // A value-initialised entry is visible to no stage, so visibility must be set.
    WGPUShaderStage visibility = WGPUShaderStage_None;
    uint32_t bindingArraySize = 0;  // 0 = not an array
    WGPUBufferBindingLayout buffer;
    WGPUSamplerBindingLayout sampler;
    WGPUTextureBindingLayout texture;
    WGPUStorageTextureBindingLayout storageTexture;
};
static_assert(sizeof(WGPUBindGroupLayoutEntry) == WGPU_LAYOUT(120, 88));
static_assert(offsetof(WGPUBindGroupLayoutEntry, nextInChain) == 0);
static_assert(offsetof(WGPUBindGroupLayoutEntry, binding) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUBindGroupLayoutEntry, visibility) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUBindGroupLayoutEntry, bindingArraySize) == WGPU_LAYOUT(24, 16));
// After bindingArraySize the 4 bytes up to 32 are padding on x86-64; the 24-byte buffer layout
// then ends at 56.
static_assert(offsetof(WGPUBindGroupLayoutEntry, buffer) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUBindGroupLayoutEntry, sampler) == WGPU_LAYOUT(56, 48));
static_assert(offsetof(WGPUBindGroupLayoutEntry, texture) == WGPU_LAYOUT(72, 56));
static_assert(offsetof(WGPUBindGroupLayoutEntry, storageTexture) == WGPU_LAYOUT(96, 72));

struct WGPUBindGroupLayoutDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    size_t entryCount = 0;
    const WGPUBindGroupLayoutEntry* entries = nullptr;
};
static_assert(sizeof(WGPUBindGroupLayoutDescriptor) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPUBindGroupLayoutDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUBindGroupLayoutDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUBindGroupLayoutDescriptor, entryCount) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUBindGroupLayoutDescriptor, entries) == WGPU_LAYOUT(32, 16));

struct WGPUBindGroupEntry {
    WGPUChainedStruct* nextInChain = nullptr;
    uint32_t binding = 0;
    // Exactly one of buffer, sampler or textureView is set, matching the kind of the layout entry
    // with the same binding.
    WGPUBuffer buffer = nullptr;
    // Must be a multiple of minUniformBufferOffsetAlignment or minStorageBufferOffsetAlignment for
    // the binding's type, 256 by default.
    uint64_t offset = 0;
    uint64_t size = WGPU_WHOLE_SIZE;  // 0 would bind nothing, not the whole buffer
    WGPUSampler sampler = nullptr;
    WGPUTextureView textureView = nullptr;
};
static_assert(sizeof(WGPUBindGroupEntry) == WGPU_LAYOUT(56, 40));
static_assert(offsetof(WGPUBindGroupEntry, nextInChain) == 0);
static_assert(offsetof(WGPUBindGroupEntry, binding) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUBindGroupEntry, buffer) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUBindGroupEntry, offset) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUBindGroupEntry, size) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUBindGroupEntry, sampler) == WGPU_LAYOUT(40, 32));
static_assert(offsetof(WGPUBindGroupEntry, textureView) == WGPU_LAYOUT(48, 36));

struct WGPUBindGroupDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    // The layout the entries must match, one entry per layout binding.
    WGPUBindGroupLayout layout = nullptr;
    size_t entryCount = 0;
    const WGPUBindGroupEntry* entries = nullptr;
};
static_assert(sizeof(WGPUBindGroupDescriptor) == WGPU_LAYOUT(48, 24));
static_assert(offsetof(WGPUBindGroupDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUBindGroupDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUBindGroupDescriptor, layout) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUBindGroupDescriptor, entryCount) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUBindGroupDescriptor, entries) == WGPU_LAYOUT(40, 20));

struct WGPUPipelineLayoutDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    size_t bindGroupLayoutCount = 0;
    // Bind group layouts in group order: element i serves @group(i).
    const WGPUBindGroupLayout* bindGroupLayouts = nullptr;
    // 0 when the pipelines use no immediate data.
    uint32_t immediateSize = 0;
};
static_assert(sizeof(WGPUPipelineLayoutDescriptor) == WGPU_LAYOUT(48, 24));
static_assert(offsetof(WGPUPipelineLayoutDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUPipelineLayoutDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUPipelineLayoutDescriptor, bindGroupLayoutCount) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUPipelineLayoutDescriptor, bindGroupLayouts) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUPipelineLayoutDescriptor, immediateSize) == WGPU_LAYOUT(40, 20));

// --- Shaders and render pipeline -------------------------------------------------------------

struct WGPUShaderModuleDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    // The source itself is chained into nextInChain as a WGPUShaderSourceWGSL; the label names the
    // module in error messages.
    WGPUStringView label;
};
static_assert(sizeof(WGPUShaderModuleDescriptor) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUShaderModuleDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUShaderModuleDescriptor, label) == WGPU_LAYOUT(8, 4));

// Chained into WGPUShaderModuleDescriptor.nextInChain.
struct WGPUShaderSourceWGSL {
    WGPUChainedStruct chain{nullptr, WGPUSType_ShaderSourceWGSL};
    // With WGPU_STRLEN the code must be NUL-terminated; otherwise length counts its bytes.
    WGPUStringView code;
};
static_assert(sizeof(WGPUShaderSourceWGSL) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUShaderSourceWGSL, chain) == 0);
static_assert(offsetof(WGPUShaderSourceWGSL, code) == WGPU_LAYOUT(16, 8));

struct WGPUConstantEntry {
    WGPUChainedStruct* nextInChain = nullptr;
    // key names a WGSL override constant or its numeric @id; value is converted to that constant's
    // type.
    WGPUStringView key;
    double value = 0.0;
};
static_assert(sizeof(WGPUConstantEntry) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUConstantEntry, nextInChain) == 0);
static_assert(offsetof(WGPUConstantEntry, key) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUConstantEntry, value) == WGPU_LAYOUT(24, 16));

struct WGPUVertexAttribute {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUVertexFormat format{};
    // Byte offset within one vertex; must be a multiple of 4 or of the format's size, whichever is
    // smaller.
    uint64_t offset = 0;
    // The @location(n) of the vertex shader input it feeds.
    uint32_t shaderLocation = 0;
};
static_assert(sizeof(WGPUVertexAttribute) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUVertexAttribute, nextInChain) == 0);
static_assert(offsetof(WGPUVertexAttribute, format) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUVertexAttribute, offset) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUVertexAttribute, shaderLocation) == WGPU_LAYOUT(24, 16));

struct WGPUVertexBufferLayout {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUVertexStepMode stepMode = WGPUVertexStepMode_Undefined;
    // Bytes from one element to the next; 0 makes every vertex read the same element.
    uint64_t arrayStride = 0;
    size_t attributeCount = 0;
    const WGPUVertexAttribute* attributes = nullptr;
};
static_assert(sizeof(WGPUVertexBufferLayout) == WGPU_LAYOUT(40, 24));
static_assert(offsetof(WGPUVertexBufferLayout, nextInChain) == 0);
static_assert(offsetof(WGPUVertexBufferLayout, stepMode) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUVertexBufferLayout, arrayStride) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUVertexBufferLayout, attributeCount) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUVertexBufferLayout, attributes) == WGPU_LAYOUT(32, 20));

struct WGPUVertexState {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUShaderModule module = nullptr;
    // Absent takes the module's only vertex entry point; a name picks one among several.
    WGPUStringView entryPoint;
    size_t constantCount = 0;
    const WGPUConstantEntry* constants = nullptr;
    // One layout per vertex buffer slot; slot i is set by wgpuRenderPassEncoderSetVertexBuffer
    // with slot i.
    size_t bufferCount = 0;
    const WGPUVertexBufferLayout* buffers = nullptr;
};
static_assert(sizeof(WGPUVertexState) == WGPU_LAYOUT(64, 32));
static_assert(offsetof(WGPUVertexState, nextInChain) == 0);
static_assert(offsetof(WGPUVertexState, module) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUVertexState, entryPoint) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUVertexState, constantCount) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUVertexState, constants) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPUVertexState, bufferCount) == WGPU_LAYOUT(48, 24));
static_assert(offsetof(WGPUVertexState, buffers) == WGPU_LAYOUT(56, 28));

struct WGPUPrimitiveState {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUPrimitiveTopology topology = WGPUPrimitiveTopology_TriangleList;
    WGPUIndexFormat stripIndexFormat = WGPUIndexFormat_Undefined;
    WGPUFrontFace frontFace = WGPUFrontFace_CCW;
    // None draws both windings; Front or Back drops triangles according to frontFace.
    WGPUCullMode cullMode = WGPUCullMode_None;
    // WGPU_TRUE needs the DepthClipControl feature.
    WGPUBool unclippedDepth = WGPU_FALSE;
};
static_assert(sizeof(WGPUPrimitiveState) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUPrimitiveState, nextInChain) == 0);
static_assert(offsetof(WGPUPrimitiveState, topology) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUPrimitiveState, stripIndexFormat) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUPrimitiveState, frontFace) == WGPU_LAYOUT(16, 12));
static_assert(offsetof(WGPUPrimitiveState, cullMode) == WGPU_LAYOUT(20, 16));
static_assert(offsetof(WGPUPrimitiveState, unclippedDepth) == WGPU_LAYOUT(24, 20));

struct WGPUStencilFaceState {
    // Always with Keep for all three operations leaves the stencil buffer as it was.
    WGPUCompareFunction compare = WGPUCompareFunction_Always;
    WGPUStencilOperation failOp = WGPUStencilOperation_Keep;
    WGPUStencilOperation depthFailOp = WGPUStencilOperation_Keep;
    WGPUStencilOperation passOp = WGPUStencilOperation_Keep;
};
static_assert(sizeof(WGPUStencilFaceState) == 16);
static_assert(offsetof(WGPUStencilFaceState, compare) == 0);
static_assert(offsetof(WGPUStencilFaceState, failOp) == 4);
static_assert(offsetof(WGPUStencilFaceState, depthFailOp) == 8);
static_assert(offsetof(WGPUStencilFaceState, passOp) == 12);

struct WGPUDepthStencilState {
    WGPUChainedStruct* nextInChain = nullptr;
    // A depth or stencil format equal to the pass's depth-stencil attachment format.
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    // Undefined is accepted only for formats without a depth aspect; a depth format needs True or
    // False here.
    WGPUOptionalBool depthWriteEnabled = WGPUOptionalBool_Undefined;
    WGPUCompareFunction depthCompare = WGPUCompareFunction_Undefined;
    WGPUStencilFaceState stencilFront;
    WGPUStencilFaceState stencilBack;
    // Masks default to all bits, so stencil reads and writes use every bit of the stencil value.
    uint32_t stencilReadMask = 0xFFFFFFFF;
    uint32_t stencilWriteMask = 0xFFFFFFFF;
    // Constant, slope-scaled and clamped depth bias; all zeros disable it.
    int32_t depthBias = 0;
    float depthBiasSlopeScale = 0.0f;
    float depthBiasClamp = 0.0f;
};
// 64 bytes of 4-byte fields follow an 8-byte pointer on x86-64 and a 4-byte one on wasm32: 8 + 64
// = 72 and 4 + 64 = 68.
static_assert(sizeof(WGPUDepthStencilState) == WGPU_LAYOUT(72, 68));
static_assert(offsetof(WGPUDepthStencilState, nextInChain) == 0);
static_assert(offsetof(WGPUDepthStencilState, format) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUDepthStencilState, depthWriteEnabled) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUDepthStencilState, depthCompare) == WGPU_LAYOUT(16, 12));
static_assert(offsetof(WGPUDepthStencilState, stencilFront) == WGPU_LAYOUT(20, 16));
static_assert(offsetof(WGPUDepthStencilState, stencilBack) == WGPU_LAYOUT(36, 32));
static_assert(offsetof(WGPUDepthStencilState, stencilReadMask) == WGPU_LAYOUT(52, 48));
static_assert(offsetof(WGPUDepthStencilState, stencilWriteMask) == WGPU_LAYOUT(56, 52));
static_assert(offsetof(WGPUDepthStencilState, depthBias) == WGPU_LAYOUT(60, 56));
static_assert(offsetof(WGPUDepthStencilState, depthBiasSlopeScale) == WGPU_LAYOUT(64, 60));
static_assert(offsetof(WGPUDepthStencilState, depthBiasClamp) == WGPU_LAYOUT(68, 64));

struct WGPUMultisampleState {
    WGPUChainedStruct* nextInChain = nullptr;
    // count must equal the sample count of every attachment of the pass; mask 0xFFFFFFFF keeps all
    // samples.
    uint32_t count = 1;
    uint32_t mask = 0xFFFFFFFF;
    WGPUBool alphaToCoverageEnabled = WGPU_FALSE;
};
static_assert(sizeof(WGPUMultisampleState) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUMultisampleState, nextInChain) == 0);
static_assert(offsetof(WGPUMultisampleState, count) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUMultisampleState, mask) == WGPU_LAYOUT(12, 8));
static_assert(offsetof(WGPUMultisampleState, alphaToCoverageEnabled) == WGPU_LAYOUT(16, 12));

struct WGPUBlendComponent {
    // Add with One and Zero computes src * 1 + dst * 0 = src, so the defaults overwrite the
    // target.
    WGPUBlendOperation operation = WGPUBlendOperation_Add;
    WGPUBlendFactor srcFactor = WGPUBlendFactor_One;
    WGPUBlendFactor dstFactor = WGPUBlendFactor_Zero;
};
static_assert(sizeof(WGPUBlendComponent) == 12);
static_assert(offsetof(WGPUBlendComponent, operation) == 0);
static_assert(offsetof(WGPUBlendComponent, srcFactor) == 4);
static_assert(offsetof(WGPUBlendComponent, dstFactor) == 8);

struct WGPUBlendState {
    WGPUBlendComponent color;
    // Separate equations for colour and alpha; e.g. alpha blending uses SrcAlpha and
    // OneMinusSrcAlpha in the colour component.
    WGPUBlendComponent alpha;
};
static_assert(sizeof(WGPUBlendState) == 24);
static_assert(offsetof(WGPUBlendState, color) == 0);
static_assert(offsetof(WGPUBlendState, alpha) == 12);

struct WGPUColorTargetState {
    WGPUChainedStruct* nextInChain = nullptr;
    // Must equal the format of the pass's colour attachment at the same index.
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    // Null disables blending for this target, so the fragment output is written as is, subject to
    // writeMask.
    const WGPUBlendState* blend = nullptr;
    WGPUColorWriteMask writeMask = WGPUColorWriteMask_All;
};
static_assert(sizeof(WGPUColorTargetState) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPUColorTargetState, nextInChain) == 0);
static_assert(offsetof(WGPUColorTargetState, format) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUColorTargetState, blend) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUColorTargetState, writeMask) == WGPU_LAYOUT(24, 16));

struct WGPUFragmentState {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUShaderModule module = nullptr;
    WGPUStringView entryPoint;
    size_t constantCount = 0;
    const WGPUConstantEntry* constants = nullptr;
    // One target per colour attachment; index i receives @location(i) of the fragment output.
    size_t targetCount = 0;
    const WGPUColorTargetState* targets = nullptr;
};
static_assert(sizeof(WGPUFragmentState) == WGPU_LAYOUT(64, 32));
static_assert(offsetof(WGPUFragmentState, nextInChain) == 0);
static_assert(offsetof(WGPUFragmentState, module) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUFragmentState, entryPoint) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUFragmentState, constantCount) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPUFragmentState, constants) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPUFragmentState, targetCount) == WGPU_LAYOUT(48, 24));
static_assert(offsetof(WGPUFragmentState, targets) == WGPU_LAYOUT(56, 28));

struct WGPURenderPipelineDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    WGPUPipelineLayout layout = nullptr;  // NULL = derive the layout from the shaders
    WGPUVertexState vertex;
    WGPUPrimitiveState primitive;
    // Null when the pass has no depth-stencil attachment.
    const WGPUDepthStencilState* depthStencil = nullptr;
    WGPUMultisampleState multisample;
    // Null renders depth only, with no colour targets.
    const WGPUFragmentState* fragment = nullptr;
};
// On x86-64: 8 + 16 + 8, vertex 64 bytes at 32, primitive 32 at 96, the depthStencil pointer at
// 128, multisample 24 at 136 and the fragment pointer at 160, 168 in all.
static_assert(sizeof(WGPURenderPipelineDescriptor) == WGPU_LAYOUT(168, 96));
static_assert(offsetof(WGPURenderPipelineDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPURenderPipelineDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPURenderPipelineDescriptor, layout) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPURenderPipelineDescriptor, vertex) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPURenderPipelineDescriptor, primitive) == WGPU_LAYOUT(96, 48));
static_assert(offsetof(WGPURenderPipelineDescriptor, depthStencil) == WGPU_LAYOUT(128, 72));
static_assert(offsetof(WGPURenderPipelineDescriptor, multisample) == WGPU_LAYOUT(136, 76));
static_assert(offsetof(WGPURenderPipelineDescriptor, fragment) == WGPU_LAYOUT(160, 92));

// --- Commands --------------------------------------------------------------------------------

struct WGPUCommandEncoderDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
};
static_assert(sizeof(WGPUCommandEncoderDescriptor) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUCommandEncoderDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUCommandEncoderDescriptor, label) == WGPU_LAYOUT(8, 4));

struct WGPUCommandBufferDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
};
static_assert(sizeof(WGPUCommandBufferDescriptor) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPUCommandBufferDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPUCommandBufferDescriptor, label) == WGPU_LAYOUT(8, 4));

struct WGPURenderPassColorAttachment {
    WGPUChainedStruct* nextInChain = nullptr;
    // The view drawn into; begin_pass sets it together with the load and store ops and the clear
    // value.
    WGPUTextureView view = nullptr;
    uint32_t depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // Resolve target for a multisampled view; null when the view has one sample.
    WGPUTextureView resolveTarget = nullptr;
    WGPULoadOp loadOp = WGPULoadOp_Undefined;
    WGPUStoreOp storeOp = WGPUStoreOp_Undefined;
    // Read only when loadOp is Clear.
    WGPUColor clearValue;
};
static_assert(sizeof(WGPURenderPassColorAttachment) == WGPU_LAYOUT(72, 56));
static_assert(offsetof(WGPURenderPassColorAttachment, nextInChain) == 0);
static_assert(offsetof(WGPURenderPassColorAttachment, view) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPURenderPassColorAttachment, depthSlice) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPURenderPassColorAttachment, resolveTarget) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPURenderPassColorAttachment, loadOp) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPURenderPassColorAttachment, storeOp) == WGPU_LAYOUT(36, 20));
static_assert(offsetof(WGPURenderPassColorAttachment, clearValue) == WGPU_LAYOUT(40, 24));

struct WGPURenderPassDepthStencilAttachment {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUTextureView view = nullptr;
    // The depth ops must be set when the view has a depth aspect and depthReadOnly is false, and
    // left Undefined otherwise.
    WGPULoadOp depthLoadOp = WGPULoadOp_Undefined;
    WGPUStoreOp depthStoreOp = WGPUStoreOp_Undefined;
    // The NaN default must be replaced by a value in [0, 1] when depthLoadOp is Clear.
    float depthClearValue = WGPU_DEPTH_CLEAR_VALUE_UNDEFINED;
    WGPUBool depthReadOnly = WGPU_FALSE;
    WGPULoadOp stencilLoadOp = WGPULoadOp_Undefined;
    WGPUStoreOp stencilStoreOp = WGPUStoreOp_Undefined;
    uint32_t stencilClearValue = 0;
    WGPUBool stencilReadOnly = WGPU_FALSE;
};
static_assert(sizeof(WGPURenderPassDepthStencilAttachment) == WGPU_LAYOUT(48, 40));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, nextInChain) == 0);
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, view) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, depthLoadOp) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, depthStoreOp) == WGPU_LAYOUT(20, 12));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, depthClearValue) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, depthReadOnly) == WGPU_LAYOUT(28, 20));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, stencilLoadOp) == WGPU_LAYOUT(32, 24));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, stencilStoreOp) == WGPU_LAYOUT(36, 28));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, stencilClearValue) == WGPU_LAYOUT(40, 32));
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, stencilReadOnly) == WGPU_LAYOUT(44, 36));

struct WGPUPassTimestampWrites {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUQuerySet querySet = nullptr;
    // Indices into querySet of the timestamps written at the start and end of the pass; needs
    // TimestampQuery.
    uint32_t beginningOfPassWriteIndex = WGPU_QUERY_SET_INDEX_UNDEFINED;
    uint32_t endOfPassWriteIndex = WGPU_QUERY_SET_INDEX_UNDEFINED;
};
static_assert(sizeof(WGPUPassTimestampWrites) == WGPU_LAYOUT(24, 16));
static_assert(offsetof(WGPUPassTimestampWrites, nextInChain) == 0);
static_assert(offsetof(WGPUPassTimestampWrites, querySet) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPUPassTimestampWrites, beginningOfPassWriteIndex) == WGPU_LAYOUT(16, 8));
static_assert(offsetof(WGPUPassTimestampWrites, endOfPassWriteIndex) == WGPU_LAYOUT(20, 12));

struct WGPURenderPassDescriptor {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    // colorAttachmentCount entries at colorAttachments; begin_pass passes one attachment held in
    // its own frame.
    size_t colorAttachmentCount = 0;
    const WGPURenderPassColorAttachment* colorAttachments = nullptr;
    const WGPURenderPassDepthStencilAttachment* depthStencilAttachment = nullptr;
    // Null when the pass records no occlusion queries.
    WGPUQuerySet occlusionQuerySet = nullptr;
    const WGPUPassTimestampWrites* timestampWrites = nullptr;
};
static_assert(sizeof(WGPURenderPassDescriptor) == WGPU_LAYOUT(64, 32));
static_assert(offsetof(WGPURenderPassDescriptor, nextInChain) == 0);
static_assert(offsetof(WGPURenderPassDescriptor, label) == WGPU_LAYOUT(8, 4));
static_assert(offsetof(WGPURenderPassDescriptor, colorAttachmentCount) == WGPU_LAYOUT(24, 12));
static_assert(offsetof(WGPURenderPassDescriptor, colorAttachments) == WGPU_LAYOUT(32, 16));
static_assert(offsetof(WGPURenderPassDescriptor, depthStencilAttachment) == WGPU_LAYOUT(40, 20));
static_assert(offsetof(WGPURenderPassDescriptor, occlusionQuerySet) == WGPU_LAYOUT(48, 24));
static_assert(offsetof(WGPURenderPassDescriptor, timestampWrites) == WGPU_LAYOUT(56, 28));

// ---------------------------------------------------------------------------------------------
// Functions exported by the Dawn library. Every name declared below is also listed in the
// Windows import library that cmake/dawn.cmake generates from this file, so keep one
// declaration per line starting with its return type.
// ---------------------------------------------------------------------------------------------

extern "C" {

// Instance
WGPUInstance wgpuCreateInstance(const WGPUInstanceDescriptor* descriptor);
// Fills which timed waits the library supports, before any instance exists.
WGPUStatus wgpuGetInstanceCapabilities(WGPUInstanceCapabilities* capabilities);
// The callback info's mode decides where the adapter arrives; with WaitAnyOnly the returned future
// must be passed to wgpuInstanceWaitAny.
WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance instance, const WGPURequestAdapterOptions* options, WGPURequestAdapterCallbackInfo callbackInfo);
// Runs the ready callbacks whose mode allows process-events; present_surface_texture has the GPU
// context process events after each present.
void wgpuInstanceProcessEvents(WGPUInstance instance);
// Returns when one of the futures completes or the timeout runs out; a non-zero timeout needs
// timedWaitAnyEnable on the instance.
WGPUWaitStatus wgpuInstanceWaitAny(WGPUInstance instance, size_t futureCount, WGPUFutureWaitInfo* futures, uint64_t timeoutNS);
// create_surface treats both a null result and any text in the instance log as failure.
WGPUSurface wgpuInstanceCreateSurface(WGPUInstance instance, const WGPUSurfaceDescriptor* descriptor);
void wgpuInstanceAddRef(WGPUInstance instance);
// AddRef and Release here and below raise and lower an object's reference count; the object is
// freed when the count reaches zero.
void wgpuInstanceRelease(WGPUInstance instance);

// Adapter
WGPUStatus wgpuAdapterGetInfo(WGPUAdapter adapter, WGPUAdapterInfo* info);
// Frees the strings wgpuAdapterGetInfo put into the struct; takes the struct by value, not a
// pointer.
void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo value);
WGPUStatus wgpuAdapterGetLimits(WGPUAdapter adapter, WGPULimits* limits);
WGPUBool wgpuAdapterHasFeature(WGPUAdapter adapter, WGPUFeatureName feature);
// A descriptor without required features or limits yields a device with the defaults.
WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter adapter, const WGPUDeviceDescriptor* descriptor, WGPURequestDeviceCallbackInfo callbackInfo);
WGPUInstance wgpuAdapterGetInstance(WGPUAdapter adapter);  // a new reference
void wgpuAdapterAddRef(WGPUAdapter adapter);
void wgpuAdapterRelease(WGPUAdapter adapter);

// Device
WGPUQueue wgpuDeviceGetQueue(WGPUDevice device);
WGPUAdapter wgpuDeviceGetAdapter(WGPUDevice device);  // a new reference
// RenderSize::fits_error(WGPUDevice) reads maxTextureDimension2D through this and throws on a
// status other than Success.
WGPUStatus wgpuDeviceGetLimits(WGPUDevice device, WGPULimits* limits);
WGPUBool wgpuDeviceHasFeature(WGPUDevice device, WGPUFeatureName feature);
WGPUStatus wgpuDeviceGetAdapterInfo(WGPUDevice device, WGPUAdapterInfo* adapterInfo);
// Sets where the device's own log messages go.
void wgpuDeviceSetLoggingCallback(WGPUDevice device, WGPULoggingCallbackInfo callbackInfo);
// Scopes nest: each push needs exactly one pop, and the innermost scope whose filter matches
// catches an error.
void wgpuDevicePushErrorScope(WGPUDevice device, WGPUErrorFilter filter);
// Delivers the first error caught in the popped scope, or NoError; the callback mode decides when
// it runs.
WGPUFuture wgpuDevicePopErrorScope(WGPUDevice device, WGPUPopErrorScopeCallbackInfo callbackInfo);
// Destroys the device's resources at once; the lost callback then reports reason Destroyed.
void wgpuDeviceDestroy(WGPUDevice device);
// Dawn's own call that lets the device make progress on pending work and callbacks.
void wgpuDeviceTick(WGPUDevice device);
WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, const WGPUTextureDescriptor* descriptor);
WGPUSampler wgpuDeviceCreateSampler(WGPUDevice device, const WGPUSamplerDescriptor* descriptor);
WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, const WGPUBufferDescriptor* descriptor);
WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(WGPUDevice device, const WGPUBindGroupLayoutDescriptor* descriptor);
WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device, const WGPUBindGroupDescriptor* descriptor);
WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice device, const WGPUPipelineLayoutDescriptor* descriptor);
// A compile error goes to the error scope or the uncaptured callback, and the returned module is
// then an error module.
WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device, const WGPUShaderModuleDescriptor* descriptor);
WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device, const WGPURenderPipelineDescriptor* descriptor);
WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(WGPUDevice device, const WGPUCommandEncoderDescriptor* descriptor);
void wgpuDeviceAddRef(WGPUDevice device);
void wgpuDeviceRelease(WGPUDevice device);

// Queue
void wgpuQueueSubmit(WGPUQueue queue, size_t commandCount, const WGPUCommandBuffer* commands);
// Lands in queue order, before anything submitted later; size and bufferOffset must be multiples
// of 4.
void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t bufferOffset, const void* data, size_t size);
// Unlike texture-to-buffer copies, bytesPerRow here needs no 256-byte alignment, so tightly packed
// rows are accepted.
void wgpuQueueWriteTexture(WGPUQueue queue, const WGPUTexelCopyTextureInfo* destination, const void* data, size_t dataSize, const WGPUTexelCopyBufferLayout* dataLayout, const WGPUExtent3D* writeSize);
// Its callback reports when all work submitted before the call has finished.
WGPUFuture wgpuQueueOnSubmittedWorkDone(WGPUQueue queue, WGPUQueueWorkDoneCallbackInfo callbackInfo);
void wgpuQueueAddRef(WGPUQueue queue);
void wgpuQueueRelease(WGPUQueue queue);

// Surface
WGPUStatus wgpuSurfaceGetCapabilities(WGPUSurface surface, WGPUAdapter adapter, WGPUSurfaceCapabilities* capabilities);
void wgpuSurfaceCapabilitiesFreeMembers(WGPUSurfaceCapabilities value);
// Configuring again replaces the previous configuration.
void wgpuSurfaceConfigure(WGPUSurface surface, const WGPUSurfaceConfiguration* config);
// Fills texture and status; acquire_surface_texture wraps the texture in an owner before reading
// the status.
void wgpuSurfaceGetCurrentTexture(WGPUSurface surface, WGPUSurfaceTexture* surfaceTexture);
void wgpuSurfacePresent(WGPUSurface surface);  // void in this build, not WGPUStatus
void wgpuSurfaceUnconfigure(WGPUSurface surface);
void wgpuSurfaceAddRef(WGPUSurface surface);
void wgpuSurfaceRelease(WGPUSurface surface);

// Texture and view
WGPUTextureView wgpuTextureCreateView(WGPUTexture texture, const WGPUTextureViewDescriptor* descriptor);
// Getters for a texture's creation parameters, so a read-back can size itself without the
// descriptor.
uint32_t wgpuTextureGetWidth(WGPUTexture texture);
uint32_t wgpuTextureGetHeight(WGPUTexture texture);
WGPUTextureFormat wgpuTextureGetFormat(WGPUTexture texture);
uint32_t wgpuTextureGetMipLevelCount(WGPUTexture texture);
WGPUTextureUsage wgpuTextureGetUsage(WGPUTexture texture);
// Frees the texture's memory now; the handle stays valid until released but may no longer be used
// in commands.
void wgpuTextureDestroy(WGPUTexture texture);
void wgpuTextureAddRef(WGPUTexture texture);
void wgpuTextureRelease(WGPUTexture texture);
void wgpuTextureViewAddRef(WGPUTextureView textureView);
void wgpuTextureViewRelease(WGPUTextureView textureView);

// Sampler
void wgpuSamplerAddRef(WGPUSampler sampler);
void wgpuSamplerRelease(WGPUSampler sampler);

// Buffer
WGPUFuture wgpuBufferMapAsync(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size, WGPUBufferMapCallbackInfo callbackInfo);
// Needs a buffer mapped for writing or mapped at creation; the pointer is invalid after
// wgpuBufferUnmap.
void* wgpuBufferGetMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
// The read counterpart, for MapRead buffers mapped with WGPUMapMode_Read.
const void* wgpuBufferGetConstMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
// Invalidates every pointer from the mapped-range getters and makes the buffer usable by the GPU
// again.
void wgpuBufferUnmap(WGPUBuffer buffer);
WGPUBufferMapState wgpuBufferGetMapState(WGPUBuffer buffer);
uint64_t wgpuBufferGetSize(WGPUBuffer buffer);
void wgpuBufferDestroy(WGPUBuffer buffer);
void wgpuBufferAddRef(WGPUBuffer buffer);
void wgpuBufferRelease(WGPUBuffer buffer);

// Binding and pipelines
void wgpuBindGroupLayoutAddRef(WGPUBindGroupLayout bindGroupLayout);
void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout bindGroupLayout);
void wgpuBindGroupAddRef(WGPUBindGroup bindGroup);
void wgpuBindGroupRelease(WGPUBindGroup bindGroup);
void wgpuPipelineLayoutAddRef(WGPUPipelineLayout pipelineLayout);
void wgpuPipelineLayoutRelease(WGPUPipelineLayout pipelineLayout);
void wgpuShaderModuleAddRef(WGPUShaderModule shaderModule);
void wgpuShaderModuleRelease(WGPUShaderModule shaderModule);
void wgpuRenderPipelineAddRef(WGPURenderPipeline renderPipeline);
void wgpuRenderPipelineRelease(WGPURenderPipeline renderPipeline);
void wgpuQuerySetAddRef(WGPUQuerySet querySet);
void wgpuQuerySetRelease(WGPUQuerySet querySet);

// Commands
WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder commandEncoder, const WGPURenderPassDescriptor* descriptor);
// The destination's bytesPerRow must be a multiple of 256; the buffer needs CopyDst usage and the
// texture CopySrc.
void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder commandEncoder, const WGPUTexelCopyTextureInfo* source, const WGPUTexelCopyBufferInfo* destination, const WGPUExtent3D* copySize);
// The reverse copy: the buffer needs CopySrc, the texture CopyDst, with the same 256-byte row
// rule.
void wgpuCommandEncoderCopyBufferToTexture(WGPUCommandEncoder commandEncoder, const WGPUTexelCopyBufferInfo* source, const WGPUTexelCopyTextureInfo* destination, const WGPUExtent3D* copySize);
// Ends recording; the encoder cannot be used afterwards, and validation errors recorded into it
// are reported here.
WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder commandEncoder, const WGPUCommandBufferDescriptor* descriptor);
void wgpuCommandEncoderAddRef(WGPUCommandEncoder commandEncoder);
void wgpuCommandEncoderRelease(WGPUCommandEncoder commandEncoder);
void wgpuCommandBufferAddRef(WGPUCommandBuffer commandBuffer);
void wgpuCommandBufferRelease(WGPUCommandBuffer commandBuffer);

// Render pass
void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder renderPassEncoder, WGPURenderPipeline pipeline);
// groupIndex matches @group(n); dynamicOffsets lists one offset per dynamic binding of the group.
void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder renderPassEncoder, uint32_t groupIndex, WGPUBindGroup group, size_t dynamicOffsetCount, const uint32_t* dynamicOffsets);
// The colour the Constant and OneMinusConstant blend factors read.
void wgpuRenderPassEncoderSetBlendConstant(WGPURenderPassEncoder renderPassEncoder, const WGPUColor* color);
// Viewport in pixels with its depth range; each pass starts with it covering the whole attachment.
void wgpuRenderPassEncoderSetViewport(WGPURenderPassEncoder renderPassEncoder, float x, float y, float width, float height, float minDepth, float maxDepth);
// Scissor in pixels; it must lie inside the attachment.
void wgpuRenderPassEncoderSetScissorRect(WGPURenderPassEncoder renderPassEncoder, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// WGPU_WHOLE_SIZE as size binds the rest of the buffer after offset.
void wgpuRenderPassEncoderSetVertexBuffer(WGPURenderPassEncoder renderPassEncoder, uint32_t slot, WGPUBuffer buffer, uint64_t offset, uint64_t size);
// A full-screen triangle is Draw(pass, 3, 1, 0, 0): three vertices, one instance.
void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder renderPassEncoder, uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance);
// Must come before the command encoder records more or finishes; render_pass.h leaves that call to
// the caller.
void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder renderPassEncoder);
void wgpuRenderPassEncoderAddRef(WGPURenderPassEncoder renderPassEncoder);
void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder renderPassEncoder);

}  // extern "C"

// ---------------------------------------------------------------------------------------------
// Enum values that differ from the newest standard header or that a wrong guess would turn into
// a silent misbehaviour.
// ---------------------------------------------------------------------------------------------

static_assert(sizeof(WGPUTextureFormat) == 4 && sizeof(WGPUSType) == 4);
// These pairs also set where kCoreNames must hold "rgba8unorm-srgb" and "bgra8unorm-srgb" for
// is_srgb_format to find them.
static_assert(WGPUTextureFormat_RGBA8Unorm == 18 && WGPUTextureFormat_RGBA8UnormSrgb == 19);
static_assert(WGPUTextureFormat_BGRA8Unorm == 23 && WGPUTextureFormat_BGRA8UnormSrgb == 24);
static_assert(WGPUTextureFormat_RGB10A2Unorm == 26 && WGPUTextureFormat_RGBA16Float == 34);
// The first and last compressed formats; with 95 at the top, kCoreNames has to hold 96 entries.
static_assert(WGPUTextureFormat_BC1RGBAUnorm == 44 && WGPUTextureFormat_ASTC12x12UnormSrgb == 95);
// The WGSL source and the Xlib window structs carry these tags by default, so their numbers are
// pinned here.
static_assert(WGPUSType_ShaderSourceWGSL == 2 && WGPUSType_SurfaceSourceXlibWindow == 6);
static_assert(WGPUSType_SurfaceSourceWindowsHWND == 5);
static_assert(WGPUSType_CompatibilityModeLimits == 0x20000);
static_assert(WGPUFeatureName_CoreFeaturesAndLimits == 18);
// Fifo is the WGPUSurfaceConfiguration default; 1 is also Opaque's number in its own enum.
static_assert(WGPUPresentMode_Fifo == 1 && WGPUCompositeAlphaMode_Opaque == 1);
// surface_texture_action switches on these: 1 must be the optimal success and 6 the error status.
static_assert(WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal == 1);
static_assert(WGPUSurfaceGetCurrentTextureStatus_Error == 6);
// Each callback-info struct carries its mode as a raw 32-bit number, so a shifted value would
// change when callbacks run.
static_assert(WGPUCallbackMode_WaitAnyOnly == 1 && WGPUCallbackMode_AllowSpontaneous == 3);
// A popped scope reporting 1 means no error; a shifted value would turn every clean scope into a
// reported error.
static_assert(WGPUErrorType_NoError == 1 && WGPUErrorType_Validation == 2);
static_assert(WGPUBufferBindingType_Uniform == 2 && WGPUTextureSampleType_Float == 2);
static_assert(WGPUSamplerBindingType_Filtering == 2);
// begin_pass writes these two values into each colour attachment.
static_assert(WGPULoadOp_Clear == 2 && WGPUStoreOp_Store == 1);
static_assert(WGPUBlendFactor_Constant == 12 && WGPUBlendFactor_OneMinusConstant == 13);
static_assert(WGPUPrimitiveTopology_TriangleList == 4 && WGPUFeatureLevel_Core == 2);
static_assert(WGPUPrimitiveTopology_TriangleStrip == 5 && WGPUVertexStepMode_Instance == 2);
static_assert(WGPUVertexFormat_Float32 == 28 && WGPUVertexFormat_Float32x4 == 31);
static_assert(WGPUBlendFactor_SrcAlpha == 5 && WGPUBlendFactor_OneMinusSrcAlpha == 6);
// R8Unorm and Load share the value 1 in their separate enums; both are asserted so neither can
// shift unnoticed.
static_assert(WGPUTextureFormat_R8Unorm == 1 && WGPULoadOp_Load == 1);
