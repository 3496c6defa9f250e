// The browser build's WebGPU: the C functions declared in webgpu_api.h, implemented on the
// browser's WebGPU JavaScript API, linked with `em++ --js-library webgpu_web.js`.
//
// - Handles are indices into one table of JS objects (0 is NULL); AddRef and Release count
//   references as Dawn does, and the last Release drops the JS object.
// - Structs are read at their wasm32 offsets from `layout`, which tests/web/layout_test.cjs
//   checks against what em++ lays out; enums become the API's strings through `enums`, which the
//   same test checks against the numbers in webgpu_api.h.
// - Futures: an operation returns a future id and calls its callback once the browser's promise
//   settles: at once for AllowSpontaneous, in wgpuInstanceProcessEvents for AllowProcessEvents,
//   and in wgpuInstanceWaitAny for WaitAnyOnly. The page's thread cannot block, so a WaitAny that
//   has to wait needs Asyncify (wgpuInstanceWaitAny in ASYNCIFY_IMPORTS); without it such a wait
//   returns WGPUWaitStatus_Error and callbacks are the way to go.
// - The canvas cannot be configured with an sRGB format: a surface configured with one (the
//   engine takes the first sRGB format the capabilities list) configures the canvas with the
//   linear twin and the sRGB view format, and its textures' default views are sRGB views.
// - Mapped ranges are copies in wasm memory, written back at Unmap for writable mappings.
// - 64-bit arguments arrive as BigInt: link with -sWASM_BIGINT.
// Main thread only, like the browser's WebGPU objects.

'use strict';

var webgpuLibrary = {
  $WebGPU__deps: ['malloc', 'free', '$callUserCallback'],
  $WebGPU: {
    // Sizes and field offsets of the structs read or written here, as em++ lays them out.
    layout: {
      WGPUStringView: {sizeof: 8, data: 0, length: 4},
      WGPUChainedStruct: {sizeof: 8, next: 0, sType: 4},
      WGPUFuture: {sizeof: 8, id: 0},
      WGPUFutureWaitInfo: {sizeof: 16, future: 0, completed: 8},
      WGPUColor: {sizeof: 32, r: 0, g: 8, b: 16, a: 24},
      WGPUExtent3D: {sizeof: 12, width: 0, height: 4, depthOrArrayLayers: 8},
      WGPUOrigin3D: {sizeof: 12, x: 0, y: 4, z: 8},
      WGPURequestAdapterCallbackInfo: {sizeof: 20, nextInChain: 0, mode: 4, callback: 8, userdata1: 12, userdata2: 16},
      WGPUUncapturedErrorCallbackInfo: {sizeof: 16, nextInChain: 0, callback: 4, userdata1: 8, userdata2: 12},
      WGPULoggingCallbackInfo: {sizeof: 16, nextInChain: 0, callback: 4, userdata1: 8, userdata2: 12},
      WGPUInstanceCapabilities: {sizeof: 12, nextInChain: 0, timedWaitAnyEnable: 4, timedWaitAnyMaxCount: 8},
      WGPUInstanceDescriptor: {sizeof: 16, nextInChain: 0, capabilities: 4},
      WGPURequestAdapterOptions: {sizeof: 24, nextInChain: 0, featureLevel: 4, powerPreference: 8, forceFallbackAdapter: 12, backendType: 16, compatibleSurface: 20},
      WGPUAdapterInfo: {sizeof: 60, nextInChain: 0, vendor: 4, architecture: 12, device: 20, description: 28, backendType: 36, adapterType: 40, vendorID: 44, deviceID: 48, subgroupMinSize: 52, subgroupMaxSize: 56},
      WGPULimits: {sizeof: 152, nextInChain: 0, maxTextureDimension1D: 4, maxTextureDimension2D: 8, maxTextureDimension3D: 12, maxTextureArrayLayers: 16, maxBindGroups: 20, maxBindGroupsPlusVertexBuffers: 24, maxBindingsPerBindGroup: 28, maxDynamicUniformBuffersPerPipelineLayout: 32, maxDynamicStorageBuffersPerPipelineLayout: 36, maxSampledTexturesPerShaderStage: 40, maxSamplersPerShaderStage: 44, maxStorageBuffersPerShaderStage: 48, maxStorageTexturesPerShaderStage: 52, maxUniformBuffersPerShaderStage: 56, maxUniformBufferBindingSize: 64, maxStorageBufferBindingSize: 72, minUniformBufferOffsetAlignment: 80, minStorageBufferOffsetAlignment: 84, maxVertexBuffers: 88, maxBufferSize: 96, maxVertexAttributes: 104, maxVertexBufferArrayStride: 108, maxInterStageShaderVariables: 112, maxColorAttachments: 116, maxColorAttachmentBytesPerSample: 120, maxComputeWorkgroupStorageSize: 124, maxComputeInvocationsPerWorkgroup: 128, maxComputeWorkgroupSizeX: 132, maxComputeWorkgroupSizeY: 136, maxComputeWorkgroupSizeZ: 140, maxComputeWorkgroupsPerDimension: 144, maxImmediateSize: 148},
      WGPUQueueDescriptor: {sizeof: 12, nextInChain: 0, label: 4},
      WGPUDeviceDescriptor: {sizeof: 72, nextInChain: 0, label: 4, requiredFeatureCount: 12, requiredFeatures: 16, requiredLimits: 20, defaultQueue: 24, deviceLostCallbackInfo: 36, uncapturedErrorCallbackInfo: 56},
      WGPUSurfaceDescriptor: {sizeof: 12, nextInChain: 0, label: 4},
      WGPUSurfaceSourceCanvasHTMLSelector: {sizeof: 16, chain: 0, selector: 8},
      WGPUSurfaceCapabilities: {sizeof: 40, nextInChain: 0, usages: 8, formatCount: 16, formats: 20, presentModeCount: 24, presentModes: 28, alphaModeCount: 32, alphaModes: 36},
      WGPUSurfaceConfiguration: {sizeof: 48, nextInChain: 0, device: 4, format: 8, usage: 16, width: 24, height: 28, viewFormatCount: 32, viewFormats: 36, alphaMode: 40, presentMode: 44},
      WGPUSurfaceTexture: {sizeof: 12, nextInChain: 0, texture: 4, status: 8},
      WGPUTextureDescriptor: {sizeof: 64, nextInChain: 0, label: 4, usage: 16, dimension: 24, size: 28, format: 40, mipLevelCount: 44, sampleCount: 48, viewFormatCount: 52, viewFormats: 56},
      WGPUTextureViewDescriptor: {sizeof: 48, nextInChain: 0, label: 4, format: 12, dimension: 16, baseMipLevel: 20, mipLevelCount: 24, baseArrayLayer: 28, arrayLayerCount: 32, aspect: 36, usage: 40},
      WGPUSamplerDescriptor: {sizeof: 52, nextInChain: 0, label: 4, addressModeU: 12, addressModeV: 16, addressModeW: 20, magFilter: 24, minFilter: 28, mipmapFilter: 32, lodMinClamp: 36, lodMaxClamp: 40, compare: 44, maxAnisotropy: 48},
      WGPUBufferDescriptor: {sizeof: 40, nextInChain: 0, label: 4, usage: 16, size: 24, mappedAtCreation: 32},
      WGPUTexelCopyBufferLayout: {sizeof: 16, offset: 0, bytesPerRow: 8, rowsPerImage: 12},
      WGPUTexelCopyBufferInfo: {sizeof: 24, layout: 0, buffer: 16},
      WGPUTexelCopyTextureInfo: {sizeof: 24, texture: 0, mipLevel: 4, origin: 8, aspect: 20},
      WGPUBufferBindingLayout: {sizeof: 24, nextInChain: 0, type: 4, hasDynamicOffset: 8, minBindingSize: 16},
      WGPUSamplerBindingLayout: {sizeof: 8, nextInChain: 0, type: 4},
      WGPUTextureBindingLayout: {sizeof: 16, nextInChain: 0, sampleType: 4, viewDimension: 8, multisampled: 12},
      WGPUStorageTextureBindingLayout: {sizeof: 16, nextInChain: 0, access: 4, format: 8, viewDimension: 12},
      WGPUBindGroupLayoutEntry: {sizeof: 88, nextInChain: 0, binding: 4, visibility: 8, bindingArraySize: 16, buffer: 24, sampler: 48, texture: 56, storageTexture: 72},
      WGPUBindGroupLayoutDescriptor: {sizeof: 20, nextInChain: 0, label: 4, entryCount: 12, entries: 16},
      WGPUBindGroupEntry: {sizeof: 40, nextInChain: 0, binding: 4, buffer: 8, offset: 16, size: 24, sampler: 32, textureView: 36},
      WGPUBindGroupDescriptor: {sizeof: 24, nextInChain: 0, label: 4, layout: 12, entryCount: 16, entries: 20},
      WGPUPipelineLayoutDescriptor: {sizeof: 24, nextInChain: 0, label: 4, bindGroupLayoutCount: 12, bindGroupLayouts: 16, immediateSize: 20},
      WGPUShaderModuleDescriptor: {sizeof: 12, nextInChain: 0, label: 4},
      WGPUShaderSourceWGSL: {sizeof: 16, chain: 0, code: 8},
      WGPUConstantEntry: {sizeof: 24, nextInChain: 0, key: 4, value: 16},
      WGPUVertexAttribute: {sizeof: 24, nextInChain: 0, format: 4, offset: 8, shaderLocation: 16},
      WGPUVertexBufferLayout: {sizeof: 24, nextInChain: 0, stepMode: 4, arrayStride: 8, attributeCount: 16, attributes: 20},
      WGPUVertexState: {sizeof: 32, nextInChain: 0, module: 4, entryPoint: 8, constantCount: 16, constants: 20, bufferCount: 24, buffers: 28},
      WGPUPrimitiveState: {sizeof: 24, nextInChain: 0, topology: 4, stripIndexFormat: 8, frontFace: 12, cullMode: 16, unclippedDepth: 20},
      WGPUStencilFaceState: {sizeof: 16, compare: 0, failOp: 4, depthFailOp: 8, passOp: 12},
      WGPUDepthStencilState: {sizeof: 68, nextInChain: 0, format: 4, depthWriteEnabled: 8, depthCompare: 12, stencilFront: 16, stencilBack: 32, stencilReadMask: 48, stencilWriteMask: 52, depthBias: 56, depthBiasSlopeScale: 60, depthBiasClamp: 64},
      WGPUMultisampleState: {sizeof: 16, nextInChain: 0, count: 4, mask: 8, alphaToCoverageEnabled: 12},
      WGPUBlendComponent: {sizeof: 12, operation: 0, srcFactor: 4, dstFactor: 8},
      WGPUBlendState: {sizeof: 24, color: 0, alpha: 12},
      WGPUColorTargetState: {sizeof: 24, nextInChain: 0, format: 4, blend: 8, writeMask: 16},
      WGPUFragmentState: {sizeof: 32, nextInChain: 0, module: 4, entryPoint: 8, constantCount: 16, constants: 20, targetCount: 24, targets: 28},
      WGPURenderPipelineDescriptor: {sizeof: 96, nextInChain: 0, label: 4, layout: 12, vertex: 16, primitive: 48, depthStencil: 72, multisample: 76, fragment: 92},
      WGPUCommandEncoderDescriptor: {sizeof: 12, nextInChain: 0, label: 4},
      WGPUCommandBufferDescriptor: {sizeof: 12, nextInChain: 0, label: 4},
      WGPURenderPassColorAttachment: {sizeof: 56, nextInChain: 0, view: 4, depthSlice: 8, resolveTarget: 12, loadOp: 16, storeOp: 20, clearValue: 24},
      WGPURenderPassDepthStencilAttachment: {sizeof: 40, nextInChain: 0, view: 4, depthLoadOp: 8, depthStoreOp: 12, depthClearValue: 16, depthReadOnly: 20, stencilLoadOp: 24, stencilStoreOp: 28, stencilClearValue: 32, stencilReadOnly: 36},
      WGPURenderPassDescriptor: {sizeof: 32, nextInChain: 0, label: 4, colorAttachmentCount: 12, colorAttachments: 16, depthStencilAttachment: 20, occlusionQuerySet: 24, timestampWrites: 28}
    },
    // The API's strings for our enum numbers (webgpu_api.h), by C enum type.
    enums: {
      WGPUTextureFormat: {
        1: 'r8unorm', 2: 'r8snorm', 3: 'r8uint', 4: 'r8sint', 5: 'r16uint', 6: 'r16sint',
        7: 'r16float', 8: 'rg8unorm', 9: 'rg8snorm', 10: 'rg8uint', 11: 'rg8sint',
        12: 'r32float', 13: 'r32uint', 14: 'r32sint', 15: 'rg16uint', 16: 'rg16sint',
        17: 'rg16float', 18: 'rgba8unorm', 19: 'rgba8unorm-srgb', 20: 'rgba8snorm',
        21: 'rgba8uint', 22: 'rgba8sint', 23: 'bgra8unorm', 24: 'bgra8unorm-srgb',
        25: 'rgb10a2uint', 26: 'rgb10a2unorm', 27: 'rg11b10ufloat', 28: 'rgb9e5ufloat',
        29: 'rg32float', 30: 'rg32uint', 31: 'rg32sint', 32: 'rgba16uint', 33: 'rgba16sint',
        34: 'rgba16float', 35: 'rgba32float', 36: 'rgba32uint', 37: 'rgba32sint',
        38: 'stencil8', 39: 'depth16unorm', 40: 'depth24plus', 41: 'depth24plus-stencil8',
        42: 'depth32float', 43: 'depth32float-stencil8', 44: 'bc1-rgba-unorm',
        45: 'bc1-rgba-unorm-srgb', 46: 'bc2-rgba-unorm', 47: 'bc2-rgba-unorm-srgb',
        48: 'bc3-rgba-unorm', 49: 'bc3-rgba-unorm-srgb', 50: 'bc4-r-unorm', 51: 'bc4-r-snorm',
        52: 'bc5-rg-unorm', 53: 'bc5-rg-snorm', 54: 'bc6h-rgb-ufloat', 55: 'bc6h-rgb-float',
        56: 'bc7-rgba-unorm', 57: 'bc7-rgba-unorm-srgb', 58: 'etc2-rgb8unorm',
        59: 'etc2-rgb8unorm-srgb', 60: 'etc2-rgb8a1unorm', 61: 'etc2-rgb8a1unorm-srgb',
        62: 'etc2-rgba8unorm', 63: 'etc2-rgba8unorm-srgb', 64: 'eac-r11unorm',
        65: 'eac-r11snorm', 66: 'eac-rg11unorm', 67: 'eac-rg11snorm', 68: 'astc-4x4-unorm',
        69: 'astc-4x4-unorm-srgb', 70: 'astc-5x4-unorm', 71: 'astc-5x4-unorm-srgb',
        72: 'astc-5x5-unorm', 73: 'astc-5x5-unorm-srgb', 74: 'astc-6x5-unorm',
        75: 'astc-6x5-unorm-srgb', 76: 'astc-6x6-unorm', 77: 'astc-6x6-unorm-srgb',
        78: 'astc-8x5-unorm', 79: 'astc-8x5-unorm-srgb', 80: 'astc-8x6-unorm',
        81: 'astc-8x6-unorm-srgb', 82: 'astc-8x8-unorm', 83: 'astc-8x8-unorm-srgb',
        84: 'astc-10x5-unorm', 85: 'astc-10x5-unorm-srgb', 86: 'astc-10x6-unorm',
        87: 'astc-10x6-unorm-srgb', 88: 'astc-10x8-unorm', 89: 'astc-10x8-unorm-srgb',
        90: 'astc-10x10-unorm', 91: 'astc-10x10-unorm-srgb', 92: 'astc-12x10-unorm',
        93: 'astc-12x10-unorm-srgb', 94: 'astc-12x12-unorm', 95: 'astc-12x12-unorm-srgb',
        0x50000: 'r16unorm', 0x50001: 'rg16unorm', 0x50002: 'rgba16unorm',
        0x50003: 'r16snorm', 0x50004: 'rg16snorm', 0x50005: 'rgba16snorm',
      },
      WGPUFeatureName: {
        1: 'depth-clip-control', 2: 'depth32float-stencil8', 3: 'timestamp-query',
        4: 'texture-compression-bc', 5: 'texture-compression-bc-sliced-3d',
        6: 'texture-compression-etc2', 7: 'texture-compression-astc',
        8: 'texture-compression-astc-sliced-3d', 9: 'indirect-first-instance',
        10: 'shader-f16', 11: 'rg11b10ufloat-renderable', 12: 'bgra8unorm-storage',
        13: 'float32-filterable', 14: 'float32-blendable', 15: 'clip-distances',
        16: 'dual-source-blending', 17: 'subgroups', 18: 'core-features-and-limits',
      },
      WGPUFeatureLevel: {1: 'compatibility', 2: 'core'},
      WGPUPowerPreference: {1: 'low-power', 2: 'high-performance'},
      WGPUErrorFilter: {1: 'validation', 2: 'out-of-memory', 3: 'internal'},
      WGPUTextureDimension: {1: '1d', 2: '2d', 3: '3d'},
      WGPUTextureViewDimension: {
        1: '1d', 2: '2d', 3: '2d-array', 4: 'cube', 5: 'cube-array', 6: '3d',
      },
      WGPUTextureAspect: {1: 'all', 2: 'stencil-only', 3: 'depth-only'},
      WGPUAddressMode: {1: 'clamp-to-edge', 2: 'repeat', 3: 'mirror-repeat'},
      WGPUFilterMode: {1: 'nearest', 2: 'linear'},
      WGPUMipmapFilterMode: {1: 'nearest', 2: 'linear'},
      WGPUCompareFunction: {
        1: 'never', 2: 'less', 3: 'equal', 4: 'less-equal', 5: 'greater', 6: 'not-equal',
        7: 'greater-equal', 8: 'always',
      },
      WGPUBufferBindingType: {2: 'uniform', 3: 'storage', 4: 'read-only-storage'},
      WGPUSamplerBindingType: {2: 'filtering', 3: 'non-filtering', 4: 'comparison'},
      WGPUTextureSampleType: {
        2: 'float', 3: 'unfilterable-float', 4: 'depth', 5: 'sint', 6: 'uint',
      },
      WGPUStorageTextureAccess: {2: 'write-only', 3: 'read-only', 4: 'read-write'},
      WGPULoadOp: {1: 'load', 2: 'clear'},
      WGPUStoreOp: {1: 'store', 2: 'discard'},
      WGPUPrimitiveTopology: {
        1: 'point-list', 2: 'line-list', 3: 'line-strip', 4: 'triangle-list',
        5: 'triangle-strip',
      },
      WGPUFrontFace: {1: 'ccw', 2: 'cw'},
      WGPUCullMode: {1: 'none', 2: 'front', 3: 'back'},
      WGPUIndexFormat: {1: 'uint16', 2: 'uint32'},
      WGPUBlendOperation: {
        1: 'add', 2: 'subtract', 3: 'reverse-subtract', 4: 'min', 5: 'max',
      },
      WGPUBlendFactor: {
        1: 'zero', 2: 'one', 3: 'src', 4: 'one-minus-src', 5: 'src-alpha',
        6: 'one-minus-src-alpha', 7: 'dst', 8: 'one-minus-dst', 9: 'dst-alpha',
        10: 'one-minus-dst-alpha', 11: 'src-alpha-saturated', 12: 'constant',
        13: 'one-minus-constant', 14: 'src1', 15: 'one-minus-src1', 16: 'src1-alpha',
        17: 'one-minus-src1-alpha',
      },
      WGPUVertexStepMode: {1: 'vertex', 2: 'instance'},
      WGPUStencilOperation: {
        1: 'keep', 2: 'zero', 3: 'replace', 4: 'invert', 5: 'increment-clamp',
        6: 'decrement-clamp', 7: 'increment-wrap', 8: 'decrement-wrap',
      },
      WGPUVertexFormat: {
        1: 'uint8', 2: 'uint8x2', 3: 'uint8x4', 4: 'sint8', 5: 'sint8x2', 6: 'sint8x4',
        7: 'unorm8', 8: 'unorm8x2', 9: 'unorm8x4', 10: 'snorm8', 11: 'snorm8x2',
        12: 'snorm8x4', 13: 'uint16', 14: 'uint16x2', 15: 'uint16x4', 16: 'sint16',
        17: 'sint16x2', 18: 'sint16x4', 19: 'unorm16', 20: 'unorm16x2', 21: 'unorm16x4',
        22: 'snorm16', 23: 'snorm16x2', 24: 'snorm16x4', 25: 'float16', 26: 'float16x2',
        27: 'float16x4', 28: 'float32', 29: 'float32x2', 30: 'float32x3', 31: 'float32x4',
        32: 'uint32', 33: 'uint32x2', 34: 'uint32x3', 35: 'uint32x4', 36: 'sint32',
        37: 'sint32x2', 38: 'sint32x3', 39: 'sint32x4', 40: 'unorm10-10-10-2',
        41: 'unorm8x4-bgra',
      },
    },

    // Numbers of webgpu_api.h used below.
    kStatusSuccess: 1,
    kStatusError: 2,
    kCallbackModeWaitAnyOnly: 1,
    kCallbackModeAllowProcessEvents: 2,
    kCallbackModeAllowSpontaneous: 3,
    kWaitSuccess: 1,
    kWaitTimedOut: 2,
    kWaitError: 3,
    kStrlen: 0xFFFFFFFF,
    kU32Undefined: 0xFFFFFFFF,
    kSTypeShaderSourceWGSL: 2,
    kSTypeSurfaceSourceCanvasHTMLSelector: 0x40000,
    kBackendWebGPU: 2,
    kAdapterTypeCPU: 3,
    kAdapterTypeUnknown: 4,
    kPresentModeFifo: 1,
    kAlphaModeOpaque: 1,
    kAlphaModePremultiplied: 2,
    kSurfaceTextureSuccessOptimal: 1,
    kSurfaceTextureError: 6,
    kErrorTypeNoError: 1,
    kErrorTypeValidation: 2,
    kErrorTypeOutOfMemory: 3,
    kErrorTypeInternal: 4,
    kErrorTypeUnknown: 5,
    kDeviceLostUnknown: 1,
    kDeviceLostDestroyed: 2,
    kSuccess: 1,  // every callback status enum's Success
    kRequestAdapterUnavailable: 3,
    kRequestAdapterError: 4,
    kRequestDeviceError: 3,
    kPopErrorScopeError: 3,
    kQueueWorkDoneError: 3,
    kMapAsyncError: 3,
    kMapAsyncAborted: 4,
    kMapStates: {'unmapped': 1, 'pending': 2, 'mapped': 3},
    // The 64-bit fields of WGPULimits; its field names are the API's limit names.
    kLimits64: {
      maxUniformBufferBindingSize: true, maxStorageBufferBindingSize: true, maxBufferSize: true,
    },

    // ---- The handle table ---------------------------------------------------------------

    // Entries {object, refs, ...extra}; index 0 stays NULL, freed indices are reused.
    table: [null],
    freeHandles: [],

    // `extra` (fields of the entry, such as the device) becomes the entry itself.
    add: function(object, extra) {
      var entry = extra || {};
      entry.object = object;
      entry.refs = 1;
      var handle = WebGPU.freeHandles.length ? WebGPU.freeHandles.pop() : WebGPU.table.length;
      WebGPU.table[handle] = entry;
      return handle;
    },
    entry: function(handle) {
      return handle ? WebGPU.table[handle] : null;
    },
    get: function(handle) {
      return handle ? WebGPU.table[handle].object : undefined;
    },
    // NULL is let through: a creation the browser refused returns it (and reported why).
    addRef: function(handle) {
      if (handle) WebGPU.table[handle].refs++;
    },
    release: function(handle) {
      var entry = handle ? WebGPU.table[handle] : null;
      if (!entry || --entry.refs > 0) return;
      if (entry.onLastRelease) entry.onLastRelease(entry);
      WebGPU.table[handle] = null;
      WebGPU.freeHandles.push(handle);
    },

    // ---- Reading and writing wasm memory ------------------------------------------------

    u32: function(ptr) { return HEAPU32[ptr >> 2]; },
    i32: function(ptr) { return HEAP32[ptr >> 2]; },
    f32: function(ptr) { return HEAPF32[ptr >> 2]; },
    f64: function(ptr) { return HEAPF64[ptr >> 3]; },
    // Exact below 2^53, which every size and flag set here is.
    u64: function(ptr) { return HEAPU32[ptr >> 2] + HEAPU32[(ptr + 4) >> 2] * 4294967296; },
    isAllOnes64: function(ptr) {
      return HEAPU32[ptr >> 2] === 0xFFFFFFFF && HEAPU32[(ptr + 4) >> 2] === 0xFFFFFFFF;
    },
    setU32: function(ptr, value) { HEAPU32[ptr >> 2] = value; },
    setU64: function(ptr, value) {
      HEAPU32[ptr >> 2] = value % 4294967296;
      HEAPU32[(ptr + 4) >> 2] = Math.floor(value / 4294967296);
    },
    // A WGPUStringView at `ptr`: undefined when absent.
    string: function(ptr) {
      var L = WebGPU.layout.WGPUStringView;
      var data = HEAPU32[(ptr + L.data) >> 2];
      var length = HEAPU32[(ptr + L.length) >> 2];
      if (!data) return undefined;
      return length === WebGPU.kStrlen ? UTF8ToString(data) : UTF8ToString(data, length);
    },
    // A string copied to the heap for a struct the caller frees (FreeMembers).
    writeHeapString: function(ptr, text) {
      var L = WebGPU.layout.WGPUStringView;
      var bytes = lengthBytesUTF8(text);
      var data = _malloc(bytes + 1);
      stringToUTF8(text, data, bytes + 1);
      HEAPU32[(ptr + L.data) >> 2] = data;
      HEAPU32[(ptr + L.length) >> 2] = bytes;
    },
    // Calls `call(view)` with a WGPUStringView of `text` on the wasm stack (callback messages).
    withStringView: function(text, call) {
      var L = WebGPU.layout.WGPUStringView;
      var saved = stackSave();
      try {
        var bytes = lengthBytesUTF8(text);
        var data = stackAlloc(bytes + 1);
        stringToUTF8(text, data, bytes + 1);
        var view = stackAlloc(L.sizeof);
        HEAPU32[(view + L.data) >> 2] = data;
        HEAPU32[(view + L.length) >> 2] = bytes;
        return call(view);
      } finally {
        stackRestore(saved);
      }
    },
    enumString: function(type, value) {
      return WebGPU.enums[type][value];
    },
    // The strings of enum fields of the struct at `ptr`: `types` maps field names to enum types.
    enumFields: function(ptr, L, types) {
      var object = {};
      for (var name in types) {
        object[name] = WebGPU.enumString(types[name], HEAPU32[(ptr + L[name]) >> 2]);
      }
      return object;
    },
    // The enum number of an API string, e.g. a texture's format.
    enumNumber: function(type, text) {
      var table = WebGPU.enums[type];
      for (var key in table) {
        if (table[key] === text) return Number(key);
      }
      return 0;
    },
    // `count` handles at `ptr` as their objects.
    objectArray: function(count, ptr) {
      var objects = [];
      for (var i = 0; i < count; i++) objects.push(WebGPU.get(HEAPU32[(ptr >> 2) + i]));
      return objects;
    },
    formatArray: function(count, ptr) {
      var formats = [];
      for (var i = 0; i < count; i++) {
        formats.push(WebGPU.enumString('WGPUTextureFormat', HEAPU32[(ptr >> 2) + i]));
      }
      return formats;
    },
    // A size_t or u32 count that means "not given" when all ones.
    optionalU32: function(value) {
      return value === WebGPU.kU32Undefined ? undefined : value;
    },
    // WGPU_WHOLE_SIZE (all ones, -1 as signed) as "not given". No BigInt literals in this file:
    // the JS optimiser of emcc 3.1.6 cannot parse them.
    optionalSize64: function(value) {
      var size = BigInt.asIntN(64, BigInt(value));
      return size === BigInt(-1) ? undefined : Number(size);
    },

    // ---- Errors -------------------------------------------------------------------------

    errorType: function(error) {
      if (!error) return WebGPU.kErrorTypeNoError;
      if (typeof GPUValidationError !== 'undefined' && error instanceof GPUValidationError) {
        return WebGPU.kErrorTypeValidation;
      }
      if (typeof GPUOutOfMemoryError !== 'undefined' && error instanceof GPUOutOfMemoryError) {
        return WebGPU.kErrorTypeOutOfMemory;
      }
      if (typeof GPUInternalError !== 'undefined' && error instanceof GPUInternalError) {
        return WebGPU.kErrorTypeInternal;
      }
      return WebGPU.kErrorTypeUnknown;
    },
    // Sends an error to the device's uncaptured-error callback. A descriptor the browser
    // refuses outright throws (a TypeError) instead of raising a validation error as Dawn
    // does; it is reported here the same way, inside the call, as Dawn does.
    reportError: function(deviceHandle, type, message, synchronous) {
      var device = WebGPU.entry(deviceHandle);
      var info = device && device.uncapturedError;
      if (!info || !info.callback) {
        err('WebGPU error: ' + message);
        return;
      }
      var call = function() {
        var saved = stackSave();
        try {
          var handlePtr = stackAlloc(4);
          HEAPU32[handlePtr >> 2] = deviceHandle;
          WebGPU.withStringView(message, function(view) {
            wasmTable.get(info.callback)(handlePtr, type, view, info.userdata1,
                                             info.userdata2);
          });
        } finally {
          stackRestore(saved);
        }
      };
      if (synchronous) call(); else callUserCallback(call);
    },
    // Calls the device-lost callback (read from the device descriptor) for `lostInfo`.
    deviceLost: function(handle, info, lostInfo) {
      if (!info.callback) return;
      var reason = lostInfo.reason === 'destroyed' ? WebGPU.kDeviceLostDestroyed
                                                   : WebGPU.kDeviceLostUnknown;
      var call = function() {
        var saved = stackSave();
        try {
          var handlePtr = stackAlloc(4);
          HEAPU32[handlePtr >> 2] = handle;
          WebGPU.withStringView(lostInfo.message || '', function(view) {
            wasmTable.get(info.callback)(handlePtr, reason, view, info.userdata1,
                                             info.userdata2);
          });
        } finally {
          stackRestore(saved);
        }
      };
      if (info.mode === WebGPU.kCallbackModeAllowSpontaneous) {
        callUserCallback(call);
        return;
      }
      var id = WebGPU.nextFuture++;
      WebGPU.futures[id] = {done: true, fire: call};
      WebGPU.readyForProcessEvents.push(id);
    },
    // Runs `make()`; a browser exception becomes a validation error and a NULL handle.
    guard: function(deviceHandle, make) {
      try {
        return make();
      } catch (error) {
        WebGPU.reportError(deviceHandle, WebGPU.kErrorTypeValidation,
                           String(error && error.message || error), true);
        return 0;
      }
    },

    // ---- Futures ------------------------------------------------------------------------

    futures: {},
    nextFuture: 1,
    // Futures whose callbacks wait for wgpuInstanceProcessEvents.
    readyForProcessEvents: [],

    // Reads a WGPU...CallbackInfo (with a mode) at `infoPtr`. `settled` is a promise that never
    // rejects and resolves to a function calling the C callback with (callback, userdata1,
    // userdata2). Returns the future id as the BigInt of a WGPUFuture.
    startFuture: function(infoPtr, settled) {
      var L = WebGPU.layout.WGPURequestAdapterCallbackInfo;
      var info = WebGPU.callbackInfo(infoPtr, L);
      var id = WebGPU.nextFuture++;
      var future = {done: false, mode: info.mode, fire: null};
      WebGPU.futures[id] = future;
      future.promise = settled.then(function(invoke) {
        future.done = true;
        future.fire = function() {
          if (info.callback) invoke(wasmTable.get(info.callback), info.userdata1,
                                    info.userdata2);
        };
        if (info.mode === WebGPU.kCallbackModeAllowSpontaneous) {
          delete WebGPU.futures[id];
          callUserCallback(future.fire);
        } else if (info.mode === WebGPU.kCallbackModeAllowProcessEvents) {
          WebGPU.readyForProcessEvents.push(id);
        }
      });
      return BigInt(id);
    },
    callbackInfo: function(ptr, L) {
      return {
        mode: L.mode === undefined ? 0 : HEAPU32[(ptr + L.mode) >> 2],
        callback: HEAPU32[(ptr + L.callback) >> 2],
        userdata1: HEAPU32[(ptr + L.userdata1) >> 2],
        userdata2: HEAPU32[(ptr + L.userdata2) >> 2],
      };
    },
    // Runs a completed future's callback (once) inside the current wasm call.
    fireFuture: function(id) {
      var future = WebGPU.futures[id];
      if (!future || !future.done) return false;
      delete WebGPU.futures[id];
      future.fire();
      return true;
    },
    // What startFuture's promise resolves to: a call of the callback with `values` (the status
    // and what comes before the message), the message and the user pointers.
    answer: function(values, message) {
      return function(callback, userdata1, userdata2) {
        WebGPU.withStringView(message, function(view) {
          callback.apply(null, values.concat([view, userdata1, userdata2]));
        });
      };
    },
    errorText: function(error) {
      return String(error && error.message || error);
    },

    // ---- Descriptors --------------------------------------------------------------------

    label: function(ptr, L) {
      return WebGPU.string(ptr + L.label);
    },
    // An object of every field of a struct whose fields are all u32, or all f64.
    u32Fields: function(ptr, L) {
      var object = {};
      for (var name in L) if (name !== 'sizeof') object[name] = HEAPU32[(ptr + L[name]) >> 2];
      return object;
    },
    f64Fields: function(ptr, L) {
      var object = {};
      for (var name in L) if (name !== 'sizeof') object[name] = HEAPF64[(ptr + L[name]) >> 3];
      return object;
    },
    extent: function(ptr) { return WebGPU.u32Fields(ptr, WebGPU.layout.WGPUExtent3D); },
    origin: function(ptr) { return WebGPU.u32Fields(ptr, WebGPU.layout.WGPUOrigin3D); },
    color: function(ptr) { return WebGPU.f64Fields(ptr, WebGPU.layout.WGPUColor); },
    texelCopyTexture: function(ptr) {
      var L = WebGPU.layout.WGPUTexelCopyTextureInfo;
      return {
        texture: WebGPU.get(HEAPU32[(ptr + L.texture) >> 2]),
        mipLevel: HEAPU32[(ptr + L.mipLevel) >> 2],
        origin: WebGPU.origin(ptr + L.origin),
        aspect: WebGPU.enumString('WGPUTextureAspect', HEAPU32[(ptr + L.aspect) >> 2]),
      };
    },
    texelCopyBufferLayout: function(ptr) {
      var L = WebGPU.layout.WGPUTexelCopyBufferLayout;
      return {
        offset: WebGPU.u64(ptr + L.offset),
        bytesPerRow: WebGPU.optionalU32(HEAPU32[(ptr + L.bytesPerRow) >> 2]),
        rowsPerImage: WebGPU.optionalU32(HEAPU32[(ptr + L.rowsPerImage) >> 2]),
      };
    },
    texelCopyBuffer: function(ptr) {
      var L = WebGPU.layout.WGPUTexelCopyBufferInfo;
      var copy = WebGPU.texelCopyBufferLayout(ptr + L.layout);
      copy.buffer = WebGPU.get(HEAPU32[(ptr + L.buffer) >> 2]);
      return copy;
    },
    constants: function(count, ptr) {
      var L = WebGPU.layout.WGPUConstantEntry;
      var constants = {};
      WebGPU.structArray(count, ptr, L, function(at) {
        constants[WebGPU.string(at + L.key)] = HEAPF64[(at + L.value) >> 3];
      });
      return constants;
    },
    // The parts of WGPUVertexState and WGPUFragmentState they share.
    programmableStage: function(ptr, L) {
      var stage = {module: WebGPU.get(HEAPU32[(ptr + L.module) >> 2])};
      var entryPoint = WebGPU.string(ptr + L.entryPoint);
      if (entryPoint !== undefined) stage.entryPoint = entryPoint;
      var constantCount = HEAPU32[(ptr + L.constantCount) >> 2];
      if (constantCount) {
        stage.constants = WebGPU.constants(constantCount, HEAPU32[(ptr + L.constants) >> 2]);
      }
      return stage;
    },
    // The `count` structs of layout L at `ptr`, each read by `read(pointer)`.
    structArray: function(count, ptr, L, read) {
      var list = [];
      for (var i = 0; i < count; i++) list.push(read(ptr + i * L.sizeof));
      return list;
    },
    vertexState: function(ptr) {
      var L = WebGPU.layout.WGPUVertexState;
      var B = WebGPU.layout.WGPUVertexBufferLayout;
      var A = WebGPU.layout.WGPUVertexAttribute;
      var attribute = function(at) {
        return {
          format: WebGPU.enumString('WGPUVertexFormat', HEAPU32[(at + A.format) >> 2]),
          offset: WebGPU.u64(at + A.offset),
          shaderLocation: HEAPU32[(at + A.shaderLocation) >> 2],
        };
      };
      var buffer = function(at) {
        var stepMode = HEAPU32[(at + B.stepMode) >> 2];
        var attributeCount = HEAPU32[(at + B.attributeCount) >> 2];
        if (!stepMode && !attributeCount) return null;  // an unused slot
        return {
          arrayStride: WebGPU.u64(at + B.arrayStride),
          stepMode: WebGPU.enumString('WGPUVertexStepMode', stepMode),
          attributes: WebGPU.structArray(attributeCount, HEAPU32[(at + B.attributes) >> 2], A,
                                         attribute),
        };
      };
      var stage = WebGPU.programmableStage(ptr, L);
      stage.buffers = WebGPU.structArray(HEAPU32[(ptr + L.bufferCount) >> 2],
                                         HEAPU32[(ptr + L.buffers) >> 2], B, buffer);
      return stage;
    },
    primitiveState: function(ptr) {
      var L = WebGPU.layout.WGPUPrimitiveState;
      var state = WebGPU.enumFields(ptr, L, {
        topology: 'WGPUPrimitiveTopology',
        stripIndexFormat: 'WGPUIndexFormat',
        frontFace: 'WGPUFrontFace',
        cullMode: 'WGPUCullMode',
      });
      state.unclippedDepth = HEAPU32[(ptr + L.unclippedDepth) >> 2] !== 0;
      return state;
    },
    stencilFace: function(ptr) {
      return WebGPU.enumFields(ptr, WebGPU.layout.WGPUStencilFaceState, {
        compare: 'WGPUCompareFunction',
        failOp: 'WGPUStencilOperation',
        depthFailOp: 'WGPUStencilOperation',
        passOp: 'WGPUStencilOperation',
      });
    },
    depthStencilState: function(ptr) {
      var L = WebGPU.layout.WGPUDepthStencilState;
      var depthWrite = HEAPU32[(ptr + L.depthWriteEnabled) >> 2];  // WGPUOptionalBool
      return {
        format: WebGPU.enumString('WGPUTextureFormat', HEAPU32[(ptr + L.format) >> 2]),
        depthWriteEnabled: depthWrite === 2 ? undefined : depthWrite === 1,
        depthCompare:
            WebGPU.enumString('WGPUCompareFunction', HEAPU32[(ptr + L.depthCompare) >> 2]),
        stencilFront: WebGPU.stencilFace(ptr + L.stencilFront),
        stencilBack: WebGPU.stencilFace(ptr + L.stencilBack),
        stencilReadMask: HEAPU32[(ptr + L.stencilReadMask) >> 2],
        stencilWriteMask: HEAPU32[(ptr + L.stencilWriteMask) >> 2],
        depthBias: HEAP32[(ptr + L.depthBias) >> 2],
        depthBiasSlopeScale: HEAPF32[(ptr + L.depthBiasSlopeScale) >> 2],
        depthBiasClamp: HEAPF32[(ptr + L.depthBiasClamp) >> 2],
      };
    },
    multisampleState: function(ptr) {
      var L = WebGPU.layout.WGPUMultisampleState;
      return {
        count: HEAPU32[(ptr + L.count) >> 2],
        mask: HEAPU32[(ptr + L.mask) >> 2],
        alphaToCoverageEnabled: HEAPU32[(ptr + L.alphaToCoverageEnabled) >> 2] !== 0,
      };
    },
    blendComponent: function(ptr) {
      return WebGPU.enumFields(ptr, WebGPU.layout.WGPUBlendComponent, {
        operation: 'WGPUBlendOperation',
        srcFactor: 'WGPUBlendFactor',
        dstFactor: 'WGPUBlendFactor',
      });
    },
    fragmentState: function(ptr) {
      var L = WebGPU.layout.WGPUFragmentState;
      var T = WebGPU.layout.WGPUColorTargetState;
      var B = WebGPU.layout.WGPUBlendState;
      var target = function(at) {
        var format = HEAPU32[(at + T.format) >> 2];
        if (!format) return null;  // an unused attachment slot
        var blend = HEAPU32[(at + T.blend) >> 2];
        return {
          format: WebGPU.enumString('WGPUTextureFormat', format),
          blend: blend ? {
            color: WebGPU.blendComponent(blend + B.color),
            alpha: WebGPU.blendComponent(blend + B.alpha),
          } : undefined,
          writeMask: WebGPU.u64(at + T.writeMask),
        };
      };
      var stage = WebGPU.programmableStage(ptr, L);
      stage.targets = WebGPU.structArray(HEAPU32[(ptr + L.targetCount) >> 2],
                                         HEAPU32[(ptr + L.targets) >> 2], T, target);
      return stage;
    },
    renderPassDescriptor: function(ptr) {
      var L = WebGPU.layout.WGPURenderPassDescriptor;
      var C = WebGPU.layout.WGPURenderPassColorAttachment;
      var attachment = function(at) {
        var view = HEAPU32[(at + C.view) >> 2];
        if (!view) return null;  // an unused attachment slot
        var resolveTarget = HEAPU32[(at + C.resolveTarget) >> 2];
        return {
          view: WebGPU.get(view),
          depthSlice: WebGPU.optionalU32(HEAPU32[(at + C.depthSlice) >> 2]),
          resolveTarget: resolveTarget ? WebGPU.get(resolveTarget) : undefined,
          loadOp: WebGPU.enumString('WGPULoadOp', HEAPU32[(at + C.loadOp) >> 2]),
          storeOp: WebGPU.enumString('WGPUStoreOp', HEAPU32[(at + C.storeOp) >> 2]),
          clearValue: WebGPU.color(at + C.clearValue),
        };
      };
      var descriptor = {
        label: WebGPU.label(ptr, L),
        colorAttachments: WebGPU.structArray(HEAPU32[(ptr + L.colorAttachmentCount) >> 2],
                                             HEAPU32[(ptr + L.colorAttachments) >> 2], C,
                                             attachment),
      };
      var depthStencil = HEAPU32[(ptr + L.depthStencilAttachment) >> 2];
      if (depthStencil) {
        var D = WebGPU.layout.WGPURenderPassDepthStencilAttachment;
        var clearDepth = HEAPF32[(depthStencil + D.depthClearValue) >> 2];
        descriptor.depthStencilAttachment = {
          view: WebGPU.get(HEAPU32[(depthStencil + D.view) >> 2]),
          depthLoadOp: WebGPU.enumString('WGPULoadOp', HEAPU32[(depthStencil + D.depthLoadOp) >> 2]),
          depthStoreOp:
              WebGPU.enumString('WGPUStoreOp', HEAPU32[(depthStencil + D.depthStoreOp) >> 2]),
          depthClearValue: Number.isNaN(clearDepth) ? undefined : clearDepth,
          depthReadOnly: HEAPU32[(depthStencil + D.depthReadOnly) >> 2] !== 0,
          stencilLoadOp:
              WebGPU.enumString('WGPULoadOp', HEAPU32[(depthStencil + D.stencilLoadOp) >> 2]),
          stencilStoreOp:
              WebGPU.enumString('WGPUStoreOp', HEAPU32[(depthStencil + D.stencilStoreOp) >> 2]),
          stencilClearValue: HEAPU32[(depthStencil + D.stencilClearValue) >> 2],
          stencilReadOnly: HEAPU32[(depthStencil + D.stencilReadOnly) >> 2] !== 0,
        };
      }
      return descriptor;
    },
    limitNames: function() {
      return Object.keys(WebGPU.layout.WGPULimits).filter(function(name) {
        return name !== 'sizeof' && name !== 'nextInChain';
      });
    },
    // Fills a WGPULimits from the browser's limits.
    writeLimits: function(ptr, limits) {
      var L = WebGPU.layout.WGPULimits;
      WebGPU.limitNames().forEach(function(name) {
        var value = limits[name];
        if (value === undefined) return;
        if (WebGPU.kLimits64[name]) WebGPU.setU64(ptr + L[name], value);
        else HEAPU32[(ptr + L[name]) >> 2] = value;
      });
    },
    // The limits a WGPULimits asks for: every field that is not "undefined", of those the
    // browser knows (`known`, the adapter's limits; an unknown name fails the request).
    readLimits: function(ptr, known) {
      var L = WebGPU.layout.WGPULimits;
      var limits = {};
      WebGPU.limitNames().forEach(function(name) {
        if (!(name in known)) return;
        if (WebGPU.kLimits64[name]) {
          if (!WebGPU.isAllOnes64(ptr + L[name])) limits[name] = WebGPU.u64(ptr + L[name]);
        } else if (HEAPU32[(ptr + L[name]) >> 2] !== WebGPU.kU32Undefined) {
          limits[name] = HEAPU32[(ptr + L[name]) >> 2];
        }
      });
      return limits;
    },

    // ---- Mapped buffers -----------------------------------------------------------------

    // A mapped range handed to C: a heap copy of the browser's range.
    mapRange: function(handle, offset, size, writable) {
      var entry = WebGPU.entry(handle);
      if (size === 0xFFFFFFFF) size = Math.max(0, entry.object.size - offset);
      var range;
      try {
        range = entry.object.getMappedRange(offset, size);
      } catch (error) {
        err('wgpuBufferGetMappedRange: ' + WebGPU.errorText(error));
        return 0;
      }
      var copy = _malloc(Math.max(size, 1));
      HEAPU8.set(new Uint8Array(range), copy);
      entry.ranges = entry.ranges || [];
      entry.ranges.push({range: range, copy: copy, size: size,
                         writable: writable && entry.writableMapping});
      return copy;
    },
    // Writes writable ranges back, then frees every copy.
    dropRanges: function(entry) {
      (entry.ranges || []).forEach(function(mapped) {
        if (mapped.writable) {
          new Uint8Array(mapped.range).set(HEAPU8.subarray(mapped.copy, mapped.copy + mapped.size));
        }
        _free(mapped.copy);
      });
      entry.ranges = [];
    },
  },

  // ---- Instance ---------------------------------------------------------------------------

  // NULL where the browser has no WebGPU at all (navigator.gpu missing: an old browser or an
  // insecure page); a browser that has it but offers no adapter fails at the adapter request.
  wgpuCreateInstance: function(descriptor) {
    if (typeof navigator === 'undefined' || !navigator.gpu) return 0;
    return WebGPU.add(navigator.gpu, {});
  },

  wgpuGetInstanceCapabilities: function(capabilities) {
    var L = WebGPU.layout.WGPUInstanceCapabilities;
    var canWait = typeof Asyncify !== 'undefined';
    HEAPU32[(capabilities + L.timedWaitAnyEnable) >> 2] = canWait ? 1 : 0;
    HEAPU32[(capabilities + L.timedWaitAnyMaxCount) >> 2] = canWait ? 64 : 0;
    return WebGPU.kStatusSuccess;
  },

  wgpuInstanceRequestAdapter: function(instance, options, callbackInfo) {
    var request = {};
    if (options) {
      var L = WebGPU.layout.WGPURequestAdapterOptions;
      request.featureLevel =
          WebGPU.enumString('WGPUFeatureLevel', HEAPU32[(options + L.featureLevel) >> 2]);
      request.powerPreference =
          WebGPU.enumString('WGPUPowerPreference', HEAPU32[(options + L.powerPreference) >> 2]);
      request.forceFallbackAdapter = HEAPU32[(options + L.forceFallbackAdapter) >> 2] !== 0;
    }
    var settled = WebGPU.get(instance).requestAdapter(request).then(function(adapter) {
      if (!adapter) {
        return WebGPU.answer([WebGPU.kRequestAdapterUnavailable, 0],
                             'The browser offers no WebGPU adapter');
      }
      WebGPU.addRef(instance);
      var handle = WebGPU.add(adapter, {
        instance: instance,
        onLastRelease: function() { WebGPU.release(instance); },
      });
      return WebGPU.answer([WebGPU.kSuccess, handle], '');
    }, function(error) {
      return WebGPU.answer([WebGPU.kRequestAdapterError, 0], WebGPU.errorText(error));
    });
    return WebGPU.startFuture(callbackInfo, settled);
  },

  wgpuInstanceProcessEvents: function(instance) {
    var ready = WebGPU.readyForProcessEvents;
    WebGPU.readyForProcessEvents = [];
    ready.forEach(WebGPU.fireFuture);
  },

  // Completes every finished future among `futures` (running WaitAnyOnly and ProcessEvents
  // callbacks here) and returns Success if there was one. With none finished it waits, which on
  // the page's thread only Asyncify can do: the wasm stack is unwound until a future settles or
  // the timeout passes, then rewound into this call.
  wgpuInstanceWaitAny: function(instance, count, futures, timeoutNS) {
    var resumed = false;
    if (typeof Asyncify !== 'undefined' && Asyncify.state === Asyncify.State.Rewinding) {
      Asyncify.handleSleep(function() {});  // ends the rewind: this call goes on from here
      resumed = true;
    }
    var L = WebGPU.layout.WGPUFutureWaitInfo;
    var anyDone = false;
    var pending = [];
    for (var i = 0; i < count; i++) {
      var info = futures + i * L.sizeof;
      var id = WebGPU.u64(info + L.future);
      var future = WebGPU.futures[id];
      // Futures no longer in the table have completed and run their callbacks already.
      var done = future ? future.done : id > 0 && id < WebGPU.nextFuture;
      if (future && done) WebGPU.fireFuture(id);
      if (future && !done) pending.push(future.promise);
      HEAPU32[(info + L.completed) >> 2] = done ? 1 : 0;
      anyDone = anyDone || done;
    }
    if (anyDone) return WebGPU.kWaitSuccess;
    if (!pending.length) return WebGPU.kWaitError;
    // Signed: UINT64_MAX, "no timeout", is -1.
    var timeout = BigInt.asIntN(64, BigInt(timeoutNS));
    if (timeout === BigInt(0) || resumed) return WebGPU.kWaitTimedOut;
    if (typeof Asyncify === 'undefined') {
      err('wgpuInstanceWaitAny cannot block the page\'s thread: link with -sASYNCIFY and ' +
          'wgpuInstanceWaitAny in ASYNCIFY_IMPORTS, or use callbacks');
      return WebGPU.kWaitError;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      if (timeout > BigInt(0)) {
        pending.push(new Promise(function(resolve) {
          setTimeout(resolve, Number(timeout / BigInt(1000000)));
        }));
      }
      Promise.race(pending).then(function() { wakeUp(0); });
    });
  },

  // The canvas named by a WGPUSurfaceSourceCanvasHTMLSelector (document.querySelector).
  wgpuInstanceCreateSurface: function(instance, descriptor) {
    var L = WebGPU.layout.WGPUSurfaceDescriptor;
    var C = WebGPU.layout.WGPUChainedStruct;
    var S = WebGPU.layout.WGPUSurfaceSourceCanvasHTMLSelector;
    var source = HEAPU32[(descriptor + L.nextInChain) >> 2];
    for (; source; source = HEAPU32[(source + C.next) >> 2]) {
      if (HEAPU32[(source + C.sType) >> 2] === WebGPU.kSTypeSurfaceSourceCanvasHTMLSelector) break;
    }
    if (!source) {
      err('wgpuInstanceCreateSurface: the descriptor names no canvas');
      return 0;
    }
    var selector = WebGPU.string(source + S.selector);
    var canvas = typeof document !== 'undefined' ? document.querySelector(selector) : null;
    var context = canvas && canvas.getContext('webgpu');
    if (!context) {
      err('wgpuInstanceCreateSurface: no WebGPU canvas at "' + selector + '"');
      return 0;
    }
    return WebGPU.add(context, {canvas: canvas, configured: null});
  },


  // ---- Adapter ----------------------------------------------------------------------------

  wgpuAdapterGetInfo: function(adapter, info) {
    var L = WebGPU.layout.WGPUAdapterInfo;
    var browserInfo = WebGPU.get(adapter).info || {};
    ['vendor', 'architecture', 'device', 'description'].forEach(function(name) {
      WebGPU.writeHeapString(info + L[name], browserInfo[name] || '');
    });
    HEAPU32[(info + L.backendType) >> 2] = WebGPU.kBackendWebGPU;
    HEAPU32[(info + L.adapterType) >> 2] =
        browserInfo.isFallbackAdapter ? WebGPU.kAdapterTypeCPU : WebGPU.kAdapterTypeUnknown;
    HEAPU32[(info + L.vendorID) >> 2] = 0;
    HEAPU32[(info + L.deviceID) >> 2] = 0;
    HEAPU32[(info + L.subgroupMinSize) >> 2] = browserInfo.subgroupMinSize || 0;
    HEAPU32[(info + L.subgroupMaxSize) >> 2] = browserInfo.subgroupMaxSize || 0;
    return WebGPU.kStatusSuccess;
  },

  // `info` is the struct passed by value, i.e. a pointer to the caller's copy.
  wgpuAdapterInfoFreeMembers: function(info) {
    var L = WebGPU.layout.WGPUAdapterInfo;
    var S = WebGPU.layout.WGPUStringView;
    ['vendor', 'architecture', 'device', 'description'].forEach(function(name) {
      _free(HEAPU32[(info + L[name] + S.data) >> 2]);
    });
  },

  wgpuAdapterGetLimits: function(adapter, limits) {
    WebGPU.writeLimits(limits, WebGPU.get(adapter).limits);
    return WebGPU.kStatusSuccess;
  },

  wgpuAdapterHasFeature: function(adapter, feature) {
    return WebGPU.get(adapter).features.has(WebGPU.enumString('WGPUFeatureName', feature)) ? 1 : 0;
  },

  wgpuAdapterRequestDevice: function(adapter, descriptor, callbackInfo) {
    var request = {};
    var lost = {callback: 0};
    var uncaptured = {callback: 0};
    if (descriptor) {
      var L = WebGPU.layout.WGPUDeviceDescriptor;
      request.label = WebGPU.label(descriptor, L);
      var featureCount = HEAPU32[(descriptor + L.requiredFeatureCount) >> 2];
      var features = HEAPU32[(descriptor + L.requiredFeatures) >> 2];
      request.requiredFeatures = [];
      for (var i = 0; i < featureCount; i++) {
        request.requiredFeatures.push(
            WebGPU.enumString('WGPUFeatureName', HEAPU32[(features >> 2) + i]));
      }
      var limits = HEAPU32[(descriptor + L.requiredLimits) >> 2];
      if (limits) request.requiredLimits = WebGPU.readLimits(limits, WebGPU.get(adapter).limits);
      request.defaultQueue = {
        label: WebGPU.label(descriptor + L.defaultQueue, WebGPU.layout.WGPUQueueDescriptor),
      };
      lost = WebGPU.callbackInfo(descriptor + L.deviceLostCallbackInfo,
                                 WebGPU.layout.WGPURequestAdapterCallbackInfo);
      uncaptured = WebGPU.callbackInfo(descriptor + L.uncapturedErrorCallbackInfo,
                                       WebGPU.layout.WGPUUncapturedErrorCallbackInfo);
    }
    var settled = WebGPU.get(adapter).requestDevice(request).then(function(device) {
      WebGPU.addRef(adapter);
      var handle = WebGPU.add(device, {
        adapter: adapter,
        queue: 0,
        uncapturedError: uncaptured,
        onLastRelease: function() { WebGPU.release(adapter); },
      });
      device.addEventListener('uncapturederror', function(event) {
        WebGPU.reportError(handle, WebGPU.errorType(event.error), event.error.message, false);
      });
      device.lost.then(function(info) {
        WebGPU.deviceLost(handle, lost, info);
      });
      return WebGPU.answer([WebGPU.kSuccess, handle], '');
    }, function(error) {
      return WebGPU.answer([WebGPU.kRequestDeviceError, 0], WebGPU.errorText(error));
    });
    return WebGPU.startFuture(callbackInfo, settled);
  },

  wgpuAdapterGetInstance: function(adapter) {
    var instance = WebGPU.entry(adapter).instance;
    WebGPU.addRef(instance);
    return instance;
  },


  // ---- Device -----------------------------------------------------------------------------

  // One queue object per device; every call returns a new reference to it.
  wgpuDeviceGetQueue: function(device) {
    var entry = WebGPU.entry(device);
    if (!entry.queue || !WebGPU.table[entry.queue]) {
      entry.queue = WebGPU.add(entry.object.queue, {device: device});
      // The device keeps no reference of its own: when the last one goes, forget it.
      WebGPU.entry(entry.queue).onLastRelease = function() { entry.queue = 0; };
      return entry.queue;
    }
    WebGPU.addRef(entry.queue);
    return entry.queue;
  },

  wgpuDeviceGetAdapter: function(device) {
    var adapter = WebGPU.entry(device).adapter;
    WebGPU.addRef(adapter);
    return adapter;
  },

  wgpuDeviceGetLimits: function(device, limits) {
    WebGPU.writeLimits(limits, WebGPU.get(device).limits);
    return WebGPU.kStatusSuccess;
  },

  wgpuDeviceHasFeature: function(device, feature) {
    return WebGPU.get(device).features.has(WebGPU.enumString('WGPUFeatureName', feature)) ? 1 : 0;
  },

  wgpuDeviceGetAdapterInfo__deps: ['wgpuAdapterGetInfo'],
  wgpuDeviceGetAdapterInfo: function(device, info) {
    return _wgpuAdapterGetInfo(WebGPU.entry(device).adapter, info);
  },

  // The browser reports nothing like Dawn's log lines.
  wgpuDeviceSetLoggingCallback: function(device, callbackInfo) {},

  wgpuDevicePushErrorScope: function(device, filter) {
    WebGPU.get(device).pushErrorScope(WebGPU.enumString('WGPUErrorFilter', filter));
  },

  wgpuDevicePopErrorScope: function(device, callbackInfo) {
    var settled = WebGPU.get(device).popErrorScope().then(function(error) {
      return WebGPU.answer([WebGPU.kSuccess, WebGPU.errorType(error)],
                           error ? error.message : '');
    }, function(error) {
      return WebGPU.answer([WebGPU.kPopErrorScopeError, WebGPU.kErrorTypeUnknown],
                           WebGPU.errorText(error));
    });
    return WebGPU.startFuture(callbackInfo, settled);
  },

  wgpuDeviceDestroy: function(device) { WebGPU.get(device).destroy(); },

  // The browser runs the device itself.
  wgpuDeviceTick: function(device) {},

  wgpuDeviceCreateTexture: function(device, descriptor) {
    var L = WebGPU.layout.WGPUTextureDescriptor;
    return WebGPU.guard(device, function() {
      var texture = WebGPU.get(device).createTexture({
        label: WebGPU.label(descriptor, L),
        usage: WebGPU.u64(descriptor + L.usage),
        dimension: WebGPU.enumString('WGPUTextureDimension',
                                     HEAPU32[(descriptor + L.dimension) >> 2]),
        size: WebGPU.extent(descriptor + L.size),
        format: WebGPU.enumString('WGPUTextureFormat', HEAPU32[(descriptor + L.format) >> 2]),
        mipLevelCount: HEAPU32[(descriptor + L.mipLevelCount) >> 2],
        sampleCount: HEAPU32[(descriptor + L.sampleCount) >> 2],
        viewFormats: WebGPU.formatArray(HEAPU32[(descriptor + L.viewFormatCount) >> 2],
                                        HEAPU32[(descriptor + L.viewFormats) >> 2]),
      });
      return WebGPU.add(texture, {device: device});
    });
  },

  wgpuDeviceCreateSampler: function(device, descriptor) {
    var L = WebGPU.layout.WGPUSamplerDescriptor;
    return WebGPU.guard(device, function() {
      var request = {};
      if (descriptor) {
        request = WebGPU.enumFields(descriptor, L, {
          addressModeU: 'WGPUAddressMode',
          addressModeV: 'WGPUAddressMode',
          addressModeW: 'WGPUAddressMode',
          magFilter: 'WGPUFilterMode',
          minFilter: 'WGPUFilterMode',
          mipmapFilter: 'WGPUMipmapFilterMode',
          compare: 'WGPUCompareFunction',
        });
        request.label = WebGPU.label(descriptor, L);
        request.lodMinClamp = HEAPF32[(descriptor + L.lodMinClamp) >> 2];
        request.lodMaxClamp = HEAPF32[(descriptor + L.lodMaxClamp) >> 2];
        request.maxAnisotropy = HEAPU16[(descriptor + L.maxAnisotropy) >> 1];
      }
      return WebGPU.add(WebGPU.get(device).createSampler(request), {device: device});
    });
  },

  wgpuDeviceCreateBuffer: function(device, descriptor) {
    var L = WebGPU.layout.WGPUBufferDescriptor;
    return WebGPU.guard(device, function() {
      var mappedAtCreation = HEAPU32[(descriptor + L.mappedAtCreation) >> 2] !== 0;
      var buffer = WebGPU.get(device).createBuffer({
        label: WebGPU.label(descriptor, L),
        usage: WebGPU.u64(descriptor + L.usage),
        size: WebGPU.u64(descriptor + L.size),
        mappedAtCreation: mappedAtCreation,
      });
      return WebGPU.add(buffer, {
        device: device,
        writableMapping: mappedAtCreation,
        ranges: [],
        onLastRelease: WebGPU.dropRanges,
      });
    });
  },

  wgpuDeviceCreateBindGroupLayout: function(device, descriptor) {
    var L = WebGPU.layout.WGPUBindGroupLayoutDescriptor;
    var E = WebGPU.layout.WGPUBindGroupLayoutEntry;
    var BL = WebGPU.layout.WGPUBufferBindingLayout;
    var SL = WebGPU.layout.WGPUSamplerBindingLayout;
    var TL = WebGPU.layout.WGPUTextureBindingLayout;
    var STL = WebGPU.layout.WGPUStorageTextureBindingLayout;
    // Of the four kinds only those whose type is not 0 ("not used") are in the entry; Undefined
    // (1) becomes the API's default.
    var entry = function(at) {
      var result = {
        binding: HEAPU32[(at + E.binding) >> 2],
        visibility: WebGPU.u64(at + E.visibility),
      };
      var buffer = at + E.buffer;
      if (HEAPU32[(buffer + BL.type) >> 2]) {
        result.buffer = WebGPU.enumFields(buffer, BL, {type: 'WGPUBufferBindingType'});
        result.buffer.hasDynamicOffset = HEAPU32[(buffer + BL.hasDynamicOffset) >> 2] !== 0;
        result.buffer.minBindingSize = WebGPU.u64(buffer + BL.minBindingSize);
      }
      var sampler = at + E.sampler;
      if (HEAPU32[(sampler + SL.type) >> 2]) {
        result.sampler = WebGPU.enumFields(sampler, SL, {type: 'WGPUSamplerBindingType'});
      }
      var texture = at + E.texture;
      if (HEAPU32[(texture + TL.sampleType) >> 2]) {
        result.texture = WebGPU.enumFields(texture, TL, {
          sampleType: 'WGPUTextureSampleType',
          viewDimension: 'WGPUTextureViewDimension',
        });
        result.texture.multisampled = HEAPU32[(texture + TL.multisampled) >> 2] !== 0;
      }
      var storage = at + E.storageTexture;
      if (HEAPU32[(storage + STL.access) >> 2]) {
        result.storageTexture = WebGPU.enumFields(storage, STL, {
          access: 'WGPUStorageTextureAccess',
          format: 'WGPUTextureFormat',
          viewDimension: 'WGPUTextureViewDimension',
        });
      }
      return result;
    };
    return WebGPU.guard(device, function() {
      var layout = WebGPU.get(device).createBindGroupLayout({
        label: WebGPU.label(descriptor, L),
        entries: WebGPU.structArray(HEAPU32[(descriptor + L.entryCount) >> 2],
                                    HEAPU32[(descriptor + L.entries) >> 2], E, entry),
      });
      return WebGPU.add(layout, {device: device});
    });
  },

  wgpuDeviceCreateBindGroup: function(device, descriptor) {
    var L = WebGPU.layout.WGPUBindGroupDescriptor;
    var E = WebGPU.layout.WGPUBindGroupEntry;
    var entry = function(at) {
      var buffer = HEAPU32[(at + E.buffer) >> 2];
      var sampler = HEAPU32[(at + E.sampler) >> 2];
      var resource;
      if (buffer) {
        resource = {buffer: WebGPU.get(buffer), offset: WebGPU.u64(at + E.offset)};
        if (!WebGPU.isAllOnes64(at + E.size)) resource.size = WebGPU.u64(at + E.size);
      } else if (sampler) {
        resource = WebGPU.get(sampler);
      } else {
        resource = WebGPU.get(HEAPU32[(at + E.textureView) >> 2]);
      }
      return {binding: HEAPU32[(at + E.binding) >> 2], resource: resource};
    };
    return WebGPU.guard(device, function() {
      var group = WebGPU.get(device).createBindGroup({
        label: WebGPU.label(descriptor, L),
        layout: WebGPU.get(HEAPU32[(descriptor + L.layout) >> 2]),
        entries: WebGPU.structArray(HEAPU32[(descriptor + L.entryCount) >> 2],
                                    HEAPU32[(descriptor + L.entries) >> 2], E, entry),
      });
      return WebGPU.add(group, {device: device});
    });
  },

  wgpuDeviceCreatePipelineLayout: function(device, descriptor) {
    var L = WebGPU.layout.WGPUPipelineLayoutDescriptor;
    return WebGPU.guard(device, function() {
      var layout = WebGPU.get(device).createPipelineLayout({
        label: WebGPU.label(descriptor, L),
        bindGroupLayouts: WebGPU.objectArray(HEAPU32[(descriptor + L.bindGroupLayoutCount) >> 2],
                                             HEAPU32[(descriptor + L.bindGroupLayouts) >> 2]),
      });
      return WebGPU.add(layout, {device: device});
    });
  },

  // WGSL only (a chained WGPUShaderSourceWGSL); the browser takes no SPIR-V.
  wgpuDeviceCreateShaderModule: function(device, descriptor) {
    var L = WebGPU.layout.WGPUShaderModuleDescriptor;
    var C = WebGPU.layout.WGPUChainedStruct;
    var W = WebGPU.layout.WGPUShaderSourceWGSL;
    return WebGPU.guard(device, function() {
      var source = HEAPU32[(descriptor + L.nextInChain) >> 2];
      for (; source; source = HEAPU32[(source + C.next) >> 2]) {
        if (HEAPU32[(source + C.sType) >> 2] === WebGPU.kSTypeShaderSourceWGSL) break;
      }
      if (!source) throw new Error('the shader module descriptor has no WGSL source');
      var module = WebGPU.get(device).createShaderModule({
        label: WebGPU.label(descriptor, L),
        code: WebGPU.string(source + W.code) || '',
      });
      return WebGPU.add(module, {device: device});
    });
  },

  wgpuDeviceCreateRenderPipeline: function(device, descriptor) {
    var L = WebGPU.layout.WGPURenderPipelineDescriptor;
    return WebGPU.guard(device, function() {
      var layout = HEAPU32[(descriptor + L.layout) >> 2];
      var depthStencil = HEAPU32[(descriptor + L.depthStencil) >> 2];
      var fragment = HEAPU32[(descriptor + L.fragment) >> 2];
      var pipeline = WebGPU.get(device).createRenderPipeline({
        label: WebGPU.label(descriptor, L),
        layout: layout ? WebGPU.get(layout) : 'auto',
        vertex: WebGPU.vertexState(descriptor + L.vertex),
        primitive: WebGPU.primitiveState(descriptor + L.primitive),
        depthStencil: depthStencil ? WebGPU.depthStencilState(depthStencil) : undefined,
        multisample: WebGPU.multisampleState(descriptor + L.multisample),
        fragment: fragment ? WebGPU.fragmentState(fragment) : undefined,
      });
      return WebGPU.add(pipeline, {device: device});
    });
  },

  wgpuDeviceCreateCommandEncoder: function(device, descriptor) {
    var L = WebGPU.layout.WGPUCommandEncoderDescriptor;
    return WebGPU.guard(device, function() {
      var encoder = WebGPU.get(device).createCommandEncoder(
          descriptor ? {label: WebGPU.label(descriptor, L)} : {});
      return WebGPU.add(encoder, {device: device});
    });
  },


  // ---- Queue ------------------------------------------------------------------------------

  wgpuQueueSubmit: function(queue, count, commands) {
    var entry = WebGPU.entry(queue);
    WebGPU.guard(entry.device, function() {
      entry.object.submit(WebGPU.objectArray(count, commands));
    });
  },

  wgpuQueueWriteBuffer: function(queue, buffer, bufferOffset, data, size) {
    var entry = WebGPU.entry(queue);
    WebGPU.guard(entry.device, function() {
      entry.object.writeBuffer(WebGPU.get(buffer), Number(BigInt.asUintN(64, bufferOffset)),
                               HEAPU8, data, size >>> 0);
    });
  },

  wgpuQueueWriteTexture: function(queue, destination, data, dataSize, dataLayout, writeSize) {
    var entry = WebGPU.entry(queue);
    WebGPU.guard(entry.device, function() {
      entry.object.writeTexture(WebGPU.texelCopyTexture(destination),
                                HEAPU8.subarray(data, data + (dataSize >>> 0)),
                                WebGPU.texelCopyBufferLayout(dataLayout),
                                WebGPU.extent(writeSize));
    });
  },

  wgpuQueueOnSubmittedWorkDone: function(queue, callbackInfo) {
    var settled = WebGPU.get(queue).onSubmittedWorkDone().then(function() {
      return WebGPU.answer([WebGPU.kSuccess], '');
    }, function(error) {
      return WebGPU.answer([WebGPU.kQueueWorkDoneError], WebGPU.errorText(error));
    });
    return WebGPU.startFuture(callbackInfo, settled);
  },


  // ---- Surface ----------------------------------------------------------------------------

  // The canvas's preferred format's sRGB twin first (the engine takes the first sRGB format),
  // then the preferred format itself.
  wgpuSurfaceGetCapabilities: function(surface, adapter, capabilities) {
    var L = WebGPU.layout.WGPUSurfaceCapabilities;
    var preferred = navigator.gpu.getPreferredCanvasFormat();
    var formats = [WebGPU.enumNumber('WGPUTextureFormat', preferred + '-srgb'),
                   WebGPU.enumNumber('WGPUTextureFormat', preferred)];
    var list = function(countOffset, listOffset, values) {
      var array = _malloc(values.length * 4);
      values.forEach(function(value, i) { HEAPU32[(array >> 2) + i] = value; });
      HEAPU32[(capabilities + countOffset) >> 2] = values.length;
      HEAPU32[(capabilities + listOffset) >> 2] = array;
    };
    WebGPU.setU64(capabilities + L.usages, 0x1F);  // copies, binding, storage, attachment
    list(L.formatCount, L.formats, formats);
    list(L.presentModeCount, L.presentModes, [WebGPU.kPresentModeFifo]);
    list(L.alphaModeCount, L.alphaModes,
         [WebGPU.kAlphaModeOpaque, WebGPU.kAlphaModePremultiplied]);
    return WebGPU.kStatusSuccess;
  },

  wgpuSurfaceCapabilitiesFreeMembers: function(capabilities) {
    var L = WebGPU.layout.WGPUSurfaceCapabilities;
    _free(HEAPU32[(capabilities + L.formats) >> 2]);
    _free(HEAPU32[(capabilities + L.presentModes) >> 2]);
    _free(HEAPU32[(capabilities + L.alphaModes) >> 2]);
  },

  // Sizes the canvas to the configuration. An sRGB format configures the canvas with its linear
  // twin and the sRGB format as a view format; the surface's textures then default to sRGB
  // views, so what the engine draws is encoded as on a native sRGB swapchain.
  wgpuSurfaceConfigure: function(surface, config) {
    var L = WebGPU.layout.WGPUSurfaceConfiguration;
    var entry = WebGPU.entry(surface);
    var device = HEAPU32[(config + L.device) >> 2];
    var format = HEAPU32[(config + L.format) >> 2];
    var name = WebGPU.enumString('WGPUTextureFormat', format) || '';
    var canvasFormat = name.replace(/-srgb$/, '');
    var viewFormats = WebGPU.formatArray(HEAPU32[(config + L.viewFormatCount) >> 2],
                                         HEAPU32[(config + L.viewFormats) >> 2]);
    if (canvasFormat !== name && viewFormats.indexOf(name) < 0) viewFormats.push(name);
    var alphaMode = HEAPU32[(config + L.alphaMode) >> 2];
    WebGPU.guard(device, function() {
      entry.canvas.width = HEAPU32[(config + L.width) >> 2];
      entry.canvas.height = HEAPU32[(config + L.height) >> 2];
      entry.object.configure({
        device: WebGPU.get(device),
        format: canvasFormat,
        usage: WebGPU.u64(config + L.usage),
        viewFormats: viewFormats,
        alphaMode: alphaMode === WebGPU.kAlphaModePremultiplied ? 'premultiplied' : 'opaque',
        colorSpace: 'srgb',
      });
      entry.configured = {device: device, format: format};
    });
  },

  wgpuSurfaceGetCurrentTexture: function(surface, surfaceTexture) {
    var L = WebGPU.layout.WGPUSurfaceTexture;
    var entry = WebGPU.entry(surface);
    var texture = 0;
    if (entry.configured) {
      texture = WebGPU.guard(entry.configured.device, function() {
        return WebGPU.add(entry.object.getCurrentTexture(),
                          {device: entry.configured.device, viewFormat: entry.configured.format});
      });
    }
    HEAPU32[(surfaceTexture + L.texture) >> 2] = texture;
    HEAPU32[(surfaceTexture + L.status) >> 2] =
        texture ? WebGPU.kSurfaceTextureSuccessOptimal : WebGPU.kSurfaceTextureError;
  },

  // The browser shows the canvas when the current task ends.
  wgpuSurfacePresent: function(surface) {},

  wgpuSurfaceUnconfigure: function(surface) {
    var entry = WebGPU.entry(surface);
    if (entry.configured) entry.object.unconfigure();
    entry.configured = null;
  },


  // ---- Texture and view -------------------------------------------------------------------

  wgpuTextureCreateView: function(texture, descriptor) {
    var entry = WebGPU.entry(texture);
    return WebGPU.guard(entry.device, function() {
      var request = {};
      if (descriptor) {
        var L = WebGPU.layout.WGPUTextureViewDescriptor;
        var usage = WebGPU.u64(descriptor + L.usage);
        request = {
          label: WebGPU.label(descriptor, L),
          format: WebGPU.enumString('WGPUTextureFormat', HEAPU32[(descriptor + L.format) >> 2]),
          dimension: WebGPU.enumString('WGPUTextureViewDimension',
                                       HEAPU32[(descriptor + L.dimension) >> 2]),
          baseMipLevel: HEAPU32[(descriptor + L.baseMipLevel) >> 2],
          mipLevelCount: WebGPU.optionalU32(HEAPU32[(descriptor + L.mipLevelCount) >> 2]),
          baseArrayLayer: HEAPU32[(descriptor + L.baseArrayLayer) >> 2],
          arrayLayerCount: WebGPU.optionalU32(HEAPU32[(descriptor + L.arrayLayerCount) >> 2]),
          aspect: WebGPU.enumString('WGPUTextureAspect', HEAPU32[(descriptor + L.aspect) >> 2]),
          usage: usage || undefined,
        };
      }
      if (!request.format && entry.viewFormat) {
        request.format = WebGPU.enumString('WGPUTextureFormat', entry.viewFormat);
      }
      return WebGPU.add(entry.object.createView(request), {device: entry.device});
    });
  },

  wgpuTextureGetWidth: function(texture) { return WebGPU.get(texture).width; },
  wgpuTextureGetHeight: function(texture) { return WebGPU.get(texture).height; },
  wgpuTextureGetMipLevelCount: function(texture) { return WebGPU.get(texture).mipLevelCount; },

  // A surface texture reports the format it was configured with (sRGB), as Dawn's does.
  wgpuTextureGetFormat: function(texture) {
    var entry = WebGPU.entry(texture);
    return entry.viewFormat || WebGPU.enumNumber('WGPUTextureFormat', entry.object.format);
  },

  wgpuTextureGetUsage: function(texture) { return BigInt(WebGPU.get(texture).usage); },

  wgpuTextureDestroy: function(texture) { WebGPU.get(texture).destroy(); },


  // ---- Sampler ----------------------------------------------------------------------------


  // ---- Buffer -----------------------------------------------------------------------------

  wgpuBufferMapAsync: function(buffer, mode, offset, size, callbackInfo) {
    var entry = WebGPU.entry(buffer);
    var mapMode = Number(BigInt.asUintN(64, mode));
    offset >>>= 0;
    size >>>= 0;
    var promise;
    try {
      promise = entry.object.mapAsync(mapMode, offset, size === 0xFFFFFFFF ? undefined : size);
    } catch (error) {
      promise = Promise.reject(error);
    }
    var settled = promise.then(function() {
      entry.writableMapping = (mapMode & 2) !== 0;  // GPUMapMode.WRITE
      return WebGPU.answer([WebGPU.kSuccess], '');
    }, function(error) {
      var aborted = error && error.name === 'AbortError';
      return WebGPU.answer([aborted ? WebGPU.kMapAsyncAborted : WebGPU.kMapAsyncError],
                           WebGPU.errorText(error));
    });
    return WebGPU.startFuture(callbackInfo, settled);
  },

  wgpuBufferGetMappedRange: function(buffer, offset, size) {
    return WebGPU.mapRange(buffer, offset >>> 0, size >>> 0, true);
  },

  wgpuBufferGetConstMappedRange: function(buffer, offset, size) {
    return WebGPU.mapRange(buffer, offset >>> 0, size >>> 0, false);
  },

  wgpuBufferUnmap: function(buffer) {
    var entry = WebGPU.entry(buffer);
    WebGPU.dropRanges(entry);
    entry.writableMapping = false;
    entry.object.unmap();
  },

  wgpuBufferGetMapState: function(buffer) {
    return WebGPU.kMapStates[WebGPU.get(buffer).mapState];
  },

  wgpuBufferGetSize: function(buffer) { return BigInt(WebGPU.get(buffer).size); },

  wgpuBufferDestroy: function(buffer) {
    var entry = WebGPU.entry(buffer);
    WebGPU.dropRanges(entry);
    entry.object.destroy();
  },


  // ---- Binding and pipelines --------------------------------------------------------------


  // ---- Commands ---------------------------------------------------------------------------

  wgpuCommandEncoderBeginRenderPass: function(encoder, descriptor) {
    var entry = WebGPU.entry(encoder);
    return WebGPU.guard(entry.device, function() {
      var pass = entry.object.beginRenderPass(WebGPU.renderPassDescriptor(descriptor));
      return WebGPU.add(pass, {device: entry.device});
    });
  },

  wgpuCommandEncoderCopyTextureToBuffer: function(encoder, source, destination, copySize) {
    var entry = WebGPU.entry(encoder);
    WebGPU.guard(entry.device, function() {
      entry.object.copyTextureToBuffer(WebGPU.texelCopyTexture(source),
                                       WebGPU.texelCopyBuffer(destination),
                                       WebGPU.extent(copySize));
    });
  },

  wgpuCommandEncoderCopyBufferToTexture: function(encoder, source, destination, copySize) {
    var entry = WebGPU.entry(encoder);
    WebGPU.guard(entry.device, function() {
      entry.object.copyBufferToTexture(WebGPU.texelCopyBuffer(source),
                                       WebGPU.texelCopyTexture(destination),
                                       WebGPU.extent(copySize));
    });
  },

  wgpuCommandEncoderFinish: function(encoder, descriptor) {
    var entry = WebGPU.entry(encoder);
    var L = WebGPU.layout.WGPUCommandBufferDescriptor;
    return WebGPU.guard(entry.device, function() {
      var commands = entry.object.finish(descriptor ? {label: WebGPU.label(descriptor, L)} : {});
      return WebGPU.add(commands, {device: entry.device});
    });
  },


  // ---- Render pass ------------------------------------------------------------------------

  wgpuRenderPassEncoderSetPipeline: function(pass, pipeline) {
    WebGPU.get(pass).setPipeline(WebGPU.get(pipeline));
  },

  wgpuRenderPassEncoderSetBindGroup: function(pass, groupIndex, group, offsetCount, offsets) {
    var dynamicOffsets = [];
    for (var i = 0; i < offsetCount; i++) dynamicOffsets.push(HEAPU32[(offsets >> 2) + i]);
    WebGPU.get(pass).setBindGroup(groupIndex, group ? WebGPU.get(group) : null, dynamicOffsets);
  },

  wgpuRenderPassEncoderSetBlendConstant: function(pass, color) {
    WebGPU.get(pass).setBlendConstant(WebGPU.color(color));
  },

  wgpuRenderPassEncoderSetViewport: function(pass, x, y, width, height, minDepth, maxDepth) {
    WebGPU.get(pass).setViewport(x, y, width, height, minDepth, maxDepth);
  },

  wgpuRenderPassEncoderSetScissorRect: function(pass, x, y, width, height) {
    WebGPU.get(pass).setScissorRect(x >>> 0, y >>> 0, width >>> 0, height >>> 0);
  },

  wgpuRenderPassEncoderSetVertexBuffer: function(pass, slot, buffer, offset, size) {
    WebGPU.get(pass).setVertexBuffer(slot, buffer ? WebGPU.get(buffer) : null,
                                     Number(BigInt.asUintN(64, offset)),
                                     WebGPU.optionalSize64(size));
  },

  wgpuRenderPassEncoderDraw: function(pass, vertexCount, instanceCount, firstVertex,
                                      firstInstance) {
    WebGPU.get(pass).draw(vertexCount >>> 0, instanceCount >>> 0, firstVertex >>> 0,
                          firstInstance >>> 0);
  },

  wgpuRenderPassEncoderEnd: function(pass) {
    var entry = WebGPU.entry(pass);
    WebGPU.guard(entry.device, function() { entry.object.end(); });
  },

};

// Every object type counts its references the same way.
['Instance', 'Adapter', 'Device', 'Queue', 'Surface', 'Texture', 'TextureView', 'Sampler',
 'Buffer', 'BindGroupLayout', 'BindGroup', 'PipelineLayout', 'ShaderModule', 'RenderPipeline',
 'QuerySet', 'CommandEncoder', 'CommandBuffer', 'RenderPassEncoder'].forEach(function(type) {
  webgpuLibrary['wgpu' + type + 'AddRef'] = function(handle) { WebGPU.addRef(handle); };
  webgpuLibrary['wgpu' + type + 'Release'] = function(handle) { WebGPU.release(handle); };
});

// Every C function may use the helpers above.
Object.keys(webgpuLibrary).forEach(function(name) {
  if (name.indexOf('wgpu') !== 0 || name.indexOf('__') >= 0) return;
  webgpuLibrary[name + '__deps'] = ['$WebGPU'].concat(webgpuLibrary[name + '__deps'] || []);
});

mergeInto(LibraryManager.library, webgpuLibrary);
