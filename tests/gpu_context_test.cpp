// The GPU context and the clear frame on lavapipe: the clear pass on an offscreen target, the
// failure paths (an uncaptured validation error, a render size over the device limit, a refused
// surface), and the whole context on a hidden SDL window of a private Xvfb server.
#include <cstdlib>
#include <memory>
#include <vector>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/gpu/gpu_context.h"
#include "engine/gpu/render_size.h"
#include "engine/gpu/gpu_device.h"
#include "engine/gpu/headless_gpu.h"
#include "engine/gpu/surface_choice.h"
#include "engine/gpu/window_surface.h"
#include "engine/render/frame_clear.h"
#include "support/error_of.h"
#include "support/test_targets.h"
#include "support/xvfb_display.h"

namespace {

struct ClearCase {
    WGPUTextureFormat format;
    std::vector<uint8_t> black_texel;
};

TEST(ClearPass, OverwritesEveryTexelWithOpaqueBlack) {
    const std::vector<ClearCase> cases = {
        {WGPUTextureFormat_BGRA8UnormSrgb, {0, 0, 0, 255}},
        {WGPUTextureFormat_RGBA8Unorm, {0, 0, 0, 255}},
        // Half floats, little-endian: 0, 0, 0, 1.0 (0x3C00).
        {WGPUTextureFormat_RGBA16Float, {0, 0, 0, 0, 0, 0, 0x00, 0x3C}},
    };
    HeadlessGpu gpu;
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        constexpr uint32_t kWidth = 13;
        constexpr uint32_t kHeight = 7;
        GpuTexture texture = create_test_target(gpu, kWidth, kHeight, c.format);
        // Start from all-ones bytes so a pass that does not clear or store shows up.
        const std::vector<uint8_t> white(size_t{kWidth} * kHeight * c.black_texel.size(), 0xFF);
        gpu.write_texture(texture.get(), white);

        GpuTextureView view{wgpuTextureCreateView(texture.get(), nullptr)};
        GpuCommandEncoder encoder = gpu.create_encoder("Clear Test Encoder");
        encode_clear_pass(encoder.get(), view.get(), kClearPassLabel);
        gpu.submit(std::move(encoder));

        const std::vector<uint8_t> texels = gpu.read_texture(texture.get());
        ASSERT_EQ(texels.size(), white.size());
        for (size_t i = 0; i < texels.size(); i += c.black_texel.size()) {
            const std::vector<uint8_t> texel(texels.begin() + static_cast<std::ptrdiff_t>(i),
                                             texels.begin() + static_cast<std::ptrdiff_t>(
                                                                  i + c.black_texel.size()));
            ASSERT_EQ(texel, c.black_texel) << "texel " << i / c.black_texel.size();
        }
    }
}

TEST(GpuFailure, UncapturedValidationErrorIsThrownByTheNextCheckWithDawnsMessage) {
    HeadlessGpu gpu;
    // A texture nobody may use is invalid. The callback only records it: the calls go on.
    GpuTexture texture =
        create_test_target(gpu, 4, 4, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_None);
    const std::optional<std::string> first = error_of([&] { gpu.check(); });
    EXPECT_THAT(first,
                testing::Optional(testing::ContainsRegex("^WebGPU validation error: .*usage")));
    // The first error stays the one reported, whatever follows it.
    GpuTexture another = create_test_target(gpu, 4, 4, WGPUTextureFormat_R8Unorm,
                                            WGPUTextureUsage_None, "Second Target");
    EXPECT_EQ(error_of([&] { gpu.wait_idle(); }), first);
}

// A host that can make a new device (the browser's page) must tell a lost device from a call
// that failed: only the first is made good by a new device.
TEST(GpuFailure, DeviceLossIsToldApartFromOtherErrors) {
    struct Case {
        const char* name;
        void (*fail)(HeadlessGpu& gpu);
        bool lost;
        const char* first_error;
    };
    const Case cases[] = {
        {"validation error",
         [](HeadlessGpu& gpu) {
             create_test_target(gpu, 4, 4, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_None);
         },
         false, "^WebGPU validation error: "},
        {"destroyed device", [](HeadlessGpu& gpu) { wgpuDeviceDestroy(gpu.device()); }, true,
         "^GPU device lost \\(destroyed\\): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGpu gpu;
        EXPECT_FALSE(gpu.device_lost());
        c.fail(gpu);
        // The lost callback runs where the instance processes its events.
        wgpuInstanceProcessEvents(gpu.instance());
        EXPECT_EQ(gpu.device_lost(), c.lost);
        EXPECT_THAT(gpu.first_error(), testing::Optional(testing::ContainsRegex(c.first_error)));
    }
}

TEST(GpuFailure, RenderSizeOverTheDeviceLimitThrowsWithARemedy) {
    HeadlessGpu gpu;
    // 3511 lines give exactly 8192 columns, the default limit: accepted.
    EXPECT_EQ(error_of([&] { RenderSize(3511).check_fits(gpu.device()); }), std::nullopt);
    EXPECT_EQ(error_of([&] { RenderSize(3512).check_fits(gpu.device()); }),
              "Render size 8194 x 3512 exceeds the GPU's largest 2D texture (8192 px); use a "
              "smaller --res");
    EXPECT_THAT(error_of([&] { RenderSize(4294967295u).check_fits(gpu.device()); }),
                testing::Optional(testing::StartsWith("Render size 10021590355 x 4294967295 exceeds")));
}

// Dawn reports these two only to the instance's log; the message must carry its text. A window
// handle of the wrong kind (this Dawn presents through Xlib on Linux; a null HWND is refused on
// Windows) makes Dawn refuse the surface and hand back an error surface.
TEST(GpuFailure, RefusedSurfaceAndFailedCapabilitiesCarryDawnsText) {
    WGPUSurfaceSourceWindowsHWND source{};
    WGPUSurfaceDescriptor descriptor{};
    descriptor.nextInChain = &source.chain;
    {
        InstanceLog log;
        GpuInstance instance = create_gpu_instance(&log);
        EXPECT_THAT(error_of([&] { create_surface(instance.get(), descriptor, log); }),
                    testing::Optional(testing::ContainsRegex(
                        "Cannot create the GPU surface on the window: .*(sType|HWND)")));
    }
    {
        InstanceLog log;
        GpuInstance instance = create_gpu_instance(&log);
        GpuSurface surface{wgpuInstanceCreateSurface(instance.get(), &descriptor)};
        log.take_errors();
        GpuAdapter adapter = request_gpu_adapter(instance.get(), nullptr);
        EXPECT_THAT(error_of([&] { SurfaceCapabilities(surface.get(), adapter.get(), log); }),
                    testing::Optional(testing::ContainsRegex(
                        "Cannot read the window surface's capabilities for the GPU adapter: "
                        ".*invalid")));
    }
}

// A hidden SDL window on its own X server, with SDL's x11 driver (the GPU library presents
// through Xlib only).
class WindowFixture : public testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.running()) GTEST_SKIP() << "Xvfb could not be started";
        setenv("DISPLAY", xvfb_.name().c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_Window* raw = SDL_CreateWindow("gpu context test", SDL_WINDOWPOS_UNDEFINED,
                                           SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                           SDL_WINDOW_HIDDEN);
        ASSERT_NE(raw, nullptr) << SDL_GetError();
        window_ = std::shared_ptr<SDL_Window>(raw, SDL_DestroyWindow);
    }
    void TearDown() override {
        window_.reset();
        SDL_Quit();
    }

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 90;
    XvfbDisplay xvfb_;
    std::shared_ptr<SDL_Window> window_;
};

TEST_F(WindowFixture, ConfiguresTheSurfaceAndPresentsClearFramesAcrossResizes) {
    GpuContext context(FrameWindow{.native = window_});

    const WGPUSurfaceConfiguration& config = context.surface_config();
    EXPECT_EQ(config.device, context.device());
    // lavapipe offers [bgra8unorm-srgb, bgra8unorm] and [opaque, inherit].
    EXPECT_EQ(config.format, WGPUTextureFormat_BGRA8UnormSrgb);
    EXPECT_EQ(config.alphaMode, WGPUCompositeAlphaMode_Opaque);
    EXPECT_EQ(config.presentMode, WGPUPresentMode_Fifo);
    EXPECT_EQ(config.usage, WGPUTextureUsage_RenderAttachment);
    EXPECT_EQ(config.viewFormatCount, 0u);
    EXPECT_EQ(config.width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(config.height, static_cast<uint32_t>(kHeight));

    // Any validation error on the way is thrown by the context's own checks.
    for (int frame = 0; frame < 3; ++frame) render_clear_frame(context);

    context.resize(0, 0);
    EXPECT_EQ(context.surface_config().width, 1u);
    EXPECT_EQ(context.surface_config().height, 1u);
    render_clear_frame(context);

    context.resize(200, 0);
    EXPECT_EQ(context.surface_config().width, 200u);
    EXPECT_EQ(context.surface_config().height, 1u);
    EXPECT_EQ(context.surface_config().format, WGPUTextureFormat_BGRA8UnormSrgb);
    EXPECT_EQ(context.surface_config().presentMode, WGPUPresentMode_Fifo);
    render_clear_frame(context);
}

}  // namespace
