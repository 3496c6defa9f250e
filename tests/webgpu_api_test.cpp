// Checks our hand-written Dawn declarations against the real library at run time: values come
// back where the struct layouts say they should, and callbacks receive their user pointers.
#include <gtest/gtest.h>

#include "engine/gpu/gpu_future.h"
#include "engine/gpu/headless_gpu.h"
#include "engine/gpu/webgpu_string.h"
#include "support/test_targets.h"

namespace {

// The expected numbers are WebGPU's default limits, so matching them shows that the device reports
// the defaults it was created with, not the adapter's values.
TEST(WebgpuApi, DefaultDeviceLimitsAreTheWebgpuMinimumsNotTheAdapters) {
    HeadlessGpu gpu;
    WGPULimits adapter_limits{};
    ASSERT_EQ(wgpuAdapterGetLimits(gpu.adapter(), &adapter_limits), WGPUStatus_Success);
    WGPULimits device_limits{};
    ASSERT_EQ(wgpuDeviceGetLimits(gpu.device(), &device_limits), WGPUStatus_Success);

    // Fields on both sides of the struct, so a shifted layout shows up as nonsense values.
    EXPECT_EQ(device_limits.maxTextureDimension1D, 8192u);
    EXPECT_EQ(device_limits.maxTextureDimension2D, 8192u);
    EXPECT_EQ(device_limits.maxTextureDimension3D, 2048u);
    EXPECT_EQ(device_limits.maxTextureArrayLayers, 256u);
    EXPECT_EQ(device_limits.maxBindGroups, 4u);
    EXPECT_EQ(device_limits.maxSampledTexturesPerShaderStage, 16u);
    EXPECT_EQ(device_limits.maxSamplersPerShaderStage, 16u);
    EXPECT_EQ(device_limits.maxUniformBufferBindingSize, 65536u);
    EXPECT_EQ(device_limits.minUniformBufferOffsetAlignment, 256u);
    EXPECT_EQ(device_limits.maxColorAttachments, 8u);
    EXPECT_EQ(device_limits.maxComputeWorkgroupsPerDimension, 65535u);
    // This holds whether or not the adapter supports more than the default.
    EXPECT_GE(adapter_limits.maxTextureDimension2D, device_limits.maxTextureDimension2D);
}

TEST(WebgpuApi, AdapterInfoStringsAndEnumsLandInTheirFields) {
    HeadlessGpu gpu;
    WGPUAdapterInfo info{};
    ASSERT_EQ(wgpuAdapterGetInfo(gpu.adapter(), &info), WGPUStatus_Success);
    // The strings come back as string views; non-empty vendor and device show that both the
    // pointer and the length were read from the right place.
    EXPECT_FALSE(to_string_view(info.vendor).empty());
    EXPECT_FALSE(to_string_view(info.device).empty());
    // Bounds checks instead of exact values: a shifted layout would read bytes from a neighbouring
    // field here and would very likely fall outside the range.
    EXPECT_GE(static_cast<uint32_t>(info.backendType), 1u);
    EXPECT_LE(static_cast<uint32_t>(info.backendType), 8u);
    EXPECT_GE(static_cast<uint32_t>(info.adapterType), 1u);
    EXPECT_LE(static_cast<uint32_t>(info.adapterType), 4u);
    EXPECT_LE(info.subgroupMinSize, info.subgroupMaxSize);
    // Releases the strings the library wrote into info; its string views must not be read after
    // this.
    wgpuAdapterInfoFreeMembers(info);
}

// Queried without an adapter or device, so no HeadlessGpu is needed.
TEST(WebgpuApi, InstanceCapabilitiesReportTimedWaits) {
    WGPUInstanceCapabilities capabilities{};
    ASSERT_EQ(wgpuGetInstanceCapabilities(&capabilities), WGPUStatus_Success);
    EXPECT_EQ(capabilities.timedWaitAnyEnable, WGPU_TRUE);
    EXPECT_GE(capabilities.timedWaitAnyMaxCount, 1u);
}

// Records what the callback saw; calls counts each time it runs, so a missing or repeated call
// shows up.
struct WorkDone {
    int calls = 0;
    WGPUQueueWorkDoneStatus status{};
    void* second = nullptr;
};

TEST(WebgpuApi, QueueWorkDoneCallbackReceivesBothUserPointers) {
    // The callback of this build takes a message before the user pointers; a declaration
    // without it would see the message text as the first pointer.
    HeadlessGpu gpu;
    WorkDone done;
    int marker = 0;
    WGPUQueueWorkDoneCallbackInfo callback{};
    // In this mode the callback runs only while the future is waited on, so done is filled in by
    // the time wait_for_future returns.
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = [](WGPUQueueWorkDoneStatus status, WGPUStringView /*message*/,
                           void* userdata1, void* userdata2) {
        // userdata1 is cast back to the WorkDone, while userdata2 is only stored so its address
        // can be compared with marker.
        auto& result = *static_cast<WorkDone*>(userdata1);
        ++result.calls;
        result.status = status;
        result.second = userdata2;
    };
    callback.userdata1 = &done;
    callback.userdata2 = &marker;
    wait_for_future(gpu.instance(), wgpuQueueOnSubmittedWorkDone(gpu.queue(), callback),
                    "queue work");
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.status, WGPUQueueWorkDoneStatus_Success);
    EXPECT_EQ(done.second, &marker);
}

TEST(WebgpuApi, TextureDescriptorFieldsReachTheTexture) {
    HeadlessGpu gpu;
    // Width and height are unequal and odd, so swapped or misplaced descriptor fields come back as
    // wrong numbers.
    GpuTexture texture = create_test_target(
        gpu, 37, 11, WGPUTextureFormat_BGRA8UnormSrgb,
        WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
    EXPECT_EQ(wgpuTextureGetWidth(texture.get()), 37u);
    EXPECT_EQ(wgpuTextureGetHeight(texture.get()), 11u);
    EXPECT_EQ(wgpuTextureGetFormat(texture.get()), WGPUTextureFormat_BGRA8UnormSrgb);
    EXPECT_EQ(wgpuTextureGetMipLevelCount(texture.get()), 1u);
    EXPECT_EQ(wgpuTextureGetUsage(texture.get()),
              WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
}

// compile_wgsl reports failure as text: an empty error together with a module means the shader
// compiled.
TEST(WebgpuApi, ShaderCompilationErrorsAreReportedWithText) {
    HeadlessGpu gpu;
    const WgslCompileResult good = gpu.compile_wgsl(
        "@fragment fn fs_main() -> @location(0) vec4f { return vec4f(1.0); }");
    EXPECT_EQ(good.error, "");
    EXPECT_TRUE(good.module);

    const WgslCompileResult bad = gpu.compile_wgsl("@fragment fn fs_main() -> { nonsense }");
    EXPECT_NE(bad.error, "");
}

TEST(WebgpuApi, ReadbackReturnsTightRowsOfTheUploadedTexels) {
    // An odd width makes the 256-byte row padding of the copy matter.
    HeadlessGpu gpu;
    constexpr uint32_t kWidth = 3;
    constexpr uint32_t kHeight = 2;
    GpuTexture texture = create_test_target(gpu, kWidth, kHeight, WGPUTextureFormat_RGBA8Unorm);
    std::vector<uint8_t> texels(kWidth * kHeight * 4);
    // Gives every byte a distinct value, such as 1, 8, 15, 22 for the first texel, and the
    // highest, 162, still fits in a byte.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 + 1);

    gpu.write_texture(texture.get(), texels);
    // Each row holds 3 × 4 = 12 bytes but is padded to 256 in the copy, so equality holds only if
    // read_texture strips the padding.
    EXPECT_EQ(gpu.read_texture(texture.get()), texels);
}

}  // namespace
