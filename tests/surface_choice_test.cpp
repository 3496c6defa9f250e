// The pure decisions of the GPU context: render size, surface format and alpha mode, size clamp,
// the render-size limit message, the reaction to each surface-texture status, and the WebGPU
// format names that the sRGB rule reads.
#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gpu/render_size.h"
#include "engine/gpu/surface_choice.h"
#include "engine/gpu/texture_format_name.h"

namespace {

// Checks that RenderSize derives a 21:9 width from the height alone: height * 21 / 9, truncated.
// For example, 1000 * 21 = 21000, and 21000 / 9 = 2333.33, kept as 2333. height() returns the
// height unchanged.
TEST(RenderSize, WidthIsHeightTimes21Over9TruncatedWithoutOverflow) {
    struct Case {
        uint32_t height;
        uint32_t width;
    };
    // 3511 and 3512 bracket 8192: 73731 / 9 = 8192.33 gives 8192, and 73752 / 9 = 8194.67 gives
    // 8194. For 4294967295 the exact width 10021590355 passes 32 bits, and width() gives its low
    // 32 bits: 10021590355 - 2 * 4294967296 = 1431655763.
    const std::vector<Case> cases = {
        {1080, 2520}, {720, 1680}, {1440, 3360}, {2160, 5040},
        {1000, 2333},  // 2333.33: truncated, not rounded
        {1, 2},       {3511, 8192}, {3512, 8194},
        // The 32-bit product would wrap from 204522253 on; the 64-bit one is exact before the
        // result is narrowed.
        {204522253, 477218590},
        {4294967295u, 1431655763u},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure with the row's height, since one loop checks every row.
        SCOPED_TRACE(c.height);
        EXPECT_EQ(RenderSize(c.height).width(), c.width);
        EXPECT_EQ(RenderSize(c.height).height(), c.height);
    }
    // exact_width keeps the full 64-bit result that width() narrows.
    EXPECT_EQ(RenderSize(4294967295u).exact_width(), 10021590355u);
}

// choose_surface_format prefers the first sRGB format in the order offered and falls back to the
// first format of any kind. It gives nullopt only for an empty list. Compressed sRGB formats count
// as sRGB.
TEST(SurfaceFormat, FirstSrgbFormatElseFirstFormatElseNothing) {
    struct Case {
        const char* name;
        std::vector<WGPUTextureFormat> offered;
        std::optional<WGPUTextureFormat> chosen;
    };
    const std::vector<Case> cases = {
        {"sRGB in the middle",
         {WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_BGRA8UnormSrgb,
          WGPUTextureFormat_RGBA16Float},
         WGPUTextureFormat_BGRA8UnormSrgb},
        {"no sRGB: the first", {WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_BGRA8Unorm},
         WGPUTextureFormat_RGBA16Float},
        {"the first of two sRGB formats",
         {WGPUTextureFormat_RGB10A2Unorm, WGPUTextureFormat_RGBA8UnormSrgb,
          WGPUTextureFormat_BGRA8UnormSrgb},
         WGPUTextureFormat_RGBA8UnormSrgb},
        {"compressed sRGB counts too",
         {WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_ASTC4x4UnormSrgb},
         WGPUTextureFormat_ASTC4x4UnormSrgb},
        {"lavapipe's list", {WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_BGRA8Unorm},
         WGPUTextureFormat_BGRA8UnormSrgb},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_surface_format(c.offered), c.chosen);
    }
}

TEST(SurfaceFormat, SrgbIsExactlyTheFormatsNamedSrgb) {
    const std::vector<WGPUTextureFormat> srgb = {
        WGPUTextureFormat_RGBA8UnormSrgb,      WGPUTextureFormat_BGRA8UnormSrgb,
        WGPUTextureFormat_BC1RGBAUnormSrgb,    WGPUTextureFormat_BC2RGBAUnormSrgb,
        WGPUTextureFormat_BC3RGBAUnormSrgb,    WGPUTextureFormat_BC7RGBAUnormSrgb,
        WGPUTextureFormat_ETC2RGB8UnormSrgb,   WGPUTextureFormat_ETC2RGB8A1UnormSrgb,
        WGPUTextureFormat_ETC2RGBA8UnormSrgb,  WGPUTextureFormat_ASTC4x4UnormSrgb,
        WGPUTextureFormat_ASTC5x4UnormSrgb,    WGPUTextureFormat_ASTC5x5UnormSrgb,
        WGPUTextureFormat_ASTC6x5UnormSrgb,    WGPUTextureFormat_ASTC6x6UnormSrgb,
        WGPUTextureFormat_ASTC8x5UnormSrgb,    WGPUTextureFormat_ASTC8x6UnormSrgb,
        WGPUTextureFormat_ASTC8x8UnormSrgb,    WGPUTextureFormat_ASTC10x5UnormSrgb,
        WGPUTextureFormat_ASTC10x6UnormSrgb,   WGPUTextureFormat_ASTC10x8UnormSrgb,
        WGPUTextureFormat_ASTC10x10UnormSrgb,  WGPUTextureFormat_ASTC12x10UnormSrgb,
        WGPUTextureFormat_ASTC12x12UnormSrgb,
    };
    // Walks every number from 0 to the last listed format, not only the listed ones, so a format
    // wrongly counted as sRGB fails as surely as a missed one.
    for (uint32_t value = 0; value <= WGPUTextureFormat_ASTC12x12UnormSrgb; ++value) {
        const auto format = static_cast<WGPUTextureFormat>(value);
        // describe_texture_format also handles numbers with no name, so the trace is readable for
        // every value.
        SCOPED_TRACE(describe_texture_format(format));
        const bool listed = std::find(srgb.begin(), srgb.end(), format) != srgb.end();
        EXPECT_EQ(is_srgb_format(format), listed);
        // Every sRGB format is numbered right after its linear twin and named after it.
        if (listed) {
            // Relies on each listed format sitting one above its linear form, such as BGRA8Unorm
            // just before BGRA8UnormSrgb, whose names then differ only by the -srgb suffix.
            const auto linear = static_cast<WGPUTextureFormat>(value - 1);
            EXPECT_EQ(std::string(texture_format_name(linear)) + "-srgb",
                      texture_format_name(format));
        }
    }
}

// Named formats come out in WebGPU's lower-case, hyphenated spelling. Others come out as "texture
// format" and the value in hex, so 96 gives 0x60 and Undefined gives 0x0.
TEST(TextureFormatName, UsesWebgpuSpellingsAndNumbersForTheUnnamed) {
    struct Case {
        WGPUTextureFormat format;
        const char* described;
    };
    const std::vector<Case> cases = {
        {WGPUTextureFormat_BGRA8UnormSrgb, "bgra8unorm-srgb"},
        {WGPUTextureFormat_RGBA8Unorm, "rgba8unorm"},
        {WGPUTextureFormat_RGBA16Float, "rgba16float"},
        {WGPUTextureFormat_RGB10A2Unorm, "rgb10a2unorm"},
        {WGPUTextureFormat_Depth32FloatStencil8, "depth32float-stencil8"},
        {WGPUTextureFormat_BC1RGBAUnorm, "bc1-rgba-unorm"},
        {WGPUTextureFormat_EACRG11Snorm, "eac-rg11snorm"},
        {WGPUTextureFormat_R16Unorm, "r16unorm"},
        {WGPUTextureFormat_RGBA16Snorm, "rgba16snorm"},
        {WGPUTextureFormat_Undefined, "texture format 0x0"},
        {static_cast<WGPUTextureFormat>(96), "texture format 0x60"},
        {WGPUTextureFormat_External, "texture format 0x5000d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.described);
        EXPECT_EQ(describe_texture_format(c.format), c.described);
    }
}

// choose_alpha_mode takes the first mode offered, whichever it is, and gives nullopt for an empty
// list.
TEST(AlphaMode, FirstOfTheListElseNothing) {
    using Modes = std::vector<WGPUCompositeAlphaMode>;
    EXPECT_EQ(choose_alpha_mode(Modes{WGPUCompositeAlphaMode_Opaque,
                                      WGPUCompositeAlphaMode_Inherit}),
              WGPUCompositeAlphaMode_Opaque);
    EXPECT_EQ(choose_alpha_mode(Modes{WGPUCompositeAlphaMode_Premultiplied,
                                      WGPUCompositeAlphaMode_Opaque}),
              WGPUCompositeAlphaMode_Premultiplied);
    EXPECT_EQ(choose_alpha_mode(Modes{}), std::nullopt);
}

// clamp_surface_size raises each zero side to 1 on its own and leaves nonzero sides as they are,
// so 0 x 720 becomes 1 x 720.
TEST(SurfaceSizeClamp, RaisesEachZeroSideOnItsOwn) {
    struct Case {
        uint32_t width, height;
        SurfaceSize clamped;
    };
    const std::vector<Case> cases = {
        {0, 0, {1, 1}},
        {0, 720, {1, 720}},
        {1280, 0, {1280, 1}},
        {1920, 1080, {1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(clamp_surface_size(c.width, c.height), c.clamped);
    }
}

// fits_error returns nullopt when the derived size fits the limit, and otherwise a message naming
// both sides and the limit. 8192 x 3511 fits and 8194 x 3512 does not. 7021 gives 147441 / 9 =
// 16382, under 16384.
TEST(RenderSizeCheck, RejectsEitherSideAboveTheLimitWithARemedy) {
    EXPECT_EQ(RenderSize(3511).fits_error(8192), std::nullopt);
    EXPECT_EQ(RenderSize(3512).fits_error(8192),
              "Render size 8194 x 3512 exceeds the GPU's largest 2D texture (8192 px); use a "
              "smaller --res");
    EXPECT_EQ(RenderSize(7021).fits_error(16384), std::nullopt);
}

// The message names the width the height really asks for, not its 32-bit remainder.
TEST(RenderSizeCheck, NamesTheTrueWidthForEveryHeight) {
    // The widths come from exact arithmetic. 1840700270 * 21 / 9 = 4294967296.67, so 4294967296,
    // one past the largest 32-bit value, must appear in full.
    struct Case {
        uint32_t height;
        const char* size;
    };
    const std::vector<Case> cases = {
        {3512, "8194 x 3512"},
        {204522253, "477218590 x 204522253"},     // the 32-bit product would wrap here
        {1840700270, "4294967296 x 1840700270"},  // the width alone passes 32 bits
        {4294967295u, "10021590355 x 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const auto message = RenderSize(c.height).fits_error(8192);
        ASSERT_TRUE(message);
        // Only the part before " exceeds" is compared, which isolates the printed size; the rest
        // of the message is checked in the test above.
        EXPECT_EQ(message->substr(0, message->find(" exceeds")), std::string("Render size ") + c.size);
    }
}

// surface_texture_action decides what a frame does for each status. Timeout only skips, Outdated
// and Lost reconfigure and skip, SuccessSuboptimal still uses the texture before reconfiguring,
// and Error fails.
TEST(SurfaceTextureStatus, EachStatusHasItsRecovery) {
    struct Case {
        WGPUSurfaceGetCurrentTextureStatus status;
        SurfaceTextureAction action;
    };
    const std::vector<Case> cases = {
        {WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal, SurfaceTextureAction::Use},
        {WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal,
         SurfaceTextureAction::UseThenReconfigure},
        {WGPUSurfaceGetCurrentTextureStatus_Timeout, SurfaceTextureAction::Skip},
        {WGPUSurfaceGetCurrentTextureStatus_Outdated, SurfaceTextureAction::ReconfigureAndSkip},
        {WGPUSurfaceGetCurrentTextureStatus_Lost, SurfaceTextureAction::ReconfigureAndSkip},
        {WGPUSurfaceGetCurrentTextureStatus_Error, SurfaceTextureAction::Fail},
        {static_cast<WGPUSurfaceGetCurrentTextureStatus>(0), SurfaceTextureAction::Fail},
        {static_cast<WGPUSurfaceGetCurrentTextureStatus>(0x50000), SurfaceTextureAction::Fail},
    };
    // The numbers 0 and 0x50000, not among the named statuses here, must also fail rather than
    // count as a success.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.status));
        EXPECT_EQ(surface_texture_action(c.status), c.action);
    }
}

}  // namespace
