// The text renderer and the overlays on lavapipe, with pixels read back: where an overlay's
// glyphs and shadow land, that an invisible or fully faded overlay leaves the picture as it was,
// that the warm-up's invisible draw changes nothing, that a glyph cache which has to grow still
// draws every glyph exactly as before, that the pixel scale is the ascender-to-descender height,
// and that a missing character still shows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include "engine/text/fonts.h"
#include "engine/text/text_layout.h"
#include "engine/text/text_overlays.h"
#include "engine/text/text_renderer.h"
#include "engine/gpu/render_pass.h"
#include "main/base/content_error.h"
#include "main/store/asset_store.h"
#include "engine/gpu/headless_gpu.h"

namespace {

// The demo renders into the surface's format, which is this one on our platforms.
constexpr WGPUTextureFormat kDemoFormat = WGPUTextureFormat_BGRA8UnormSrgb;

std::vector<Font> demo_fonts() {
    return load_fonts(AssetStore::from_directory(LUMOX_SOURCE_DIR));
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive pixel bounds
    void add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool empty() const { return right < 0; }
};

class TextRendererTest : public testing::Test {
protected:
    static void SetUpTestSuite() { gpu_ = new HeadlessGpu(); }
    static void TearDownTestSuite() {
        delete gpu_;
        gpu_ = nullptr;
    }

    static const HeadlessGpu& gpu() { return *gpu_; }

    static GpuTexture target(std::uint32_t width, std::uint32_t height,
                             WGPUTextureFormat format = kDemoFormat) {
        return gpu().create_texture(width, height, format);
    }

    static void clear(WGPUTexture texture, WGPUColor color) {
        GpuTextureView view{wgpuTextureCreateView(texture, nullptr)};
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu().device(), nullptr)};
        const GpuRenderPassEncoder pass =
            begin_cleared_pass(encoder.get(), view.get(), "Test Clear Pass", color);
        wgpuRenderPassEncoderEnd(pass.get());
        gpu().submit(std::move(encoder));
    }

    // Queues the sections and draws them over what the texture holds; returns its texels.
    // With `invisible_first`, the warm-up's invisible draw goes first in the same pass.
    static std::vector<std::uint8_t> draw(TextRenderer& renderer, WGPUTexture texture,
                                          const std::vector<TextSection>& sections,
                                          bool invisible_first = false) {
        renderer.queue(gpu().device(), gpu().queue(), sections);
        GpuTextureView view{wgpuTextureCreateView(texture, nullptr)};
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu().device(), nullptr)};
        const GpuRenderPassEncoder pass =
            begin_loaded_pass(encoder.get(), view.get(), "Test Text Pass");
        if (invisible_first) renderer.draw_invisible(gpu().device(), pass.get());
        renderer.draw(pass.get());
        wgpuRenderPassEncoderEnd(pass.get());
        gpu().submit(std::move(encoder));
        return gpu().read_texture(texture);
    }

    static std::vector<std::uint8_t> draw_overlays(TextRenderer& renderer, WGPUTexture texture,
                                                   const std::vector<TextOverlayDef>& overlays,
                                                   float t) {
        GpuTextureView view{wgpuTextureCreateView(texture, nullptr)};
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu().device(), nullptr)};
        draw_text_overlays(renderer, overlays,
                           {gpu().device(), gpu().queue(), encoder.get(),
                            {view.get(), wgpuTextureGetWidth(texture),
                             wgpuTextureGetHeight(texture)}},
                           t);
        gpu().submit(std::move(encoder));
        return gpu().read_texture(texture);
    }

    static TextRenderer renderer(std::uint32_t width, std::uint32_t height,
                                 WGPUTextureFormat format = kDemoFormat) {
        return TextRenderer(gpu().device(), demo_fonts(), width, height, format);
    }

private:
    static HeadlessGpu* gpu_;
};

HeadlessGpu* TextRendererTest::gpu_ = nullptr;

TextOverlayDef white_overlay(std::string text) {
    TextOverlayDef overlay;
    overlay.text = std::move(text);
    overlay.start = 0.0f;
    overlay.end = 10.0f;
    overlay.x = 0.2f;
    overlay.y = 0.3f;
    overlay.size = 160.0f;
    overlay.color = {1.0f, 1.0f, 1.0f, 1.0f};
    return overlay;
}

TEST_F(TextRendererTest, AnOverlaysGlyphsFillItsBoxAndItsShadowLiesBelowRight) {
    constexpr std::uint32_t kWidth = 630, kHeight = 270;  // k = 0.25: size 160 becomes 40 px
    GpuTexture picture = target(kWidth, kHeight);
    clear(picture.get(), {0.5, 0.5, 0.5, 1.0});
    const std::vector<std::uint8_t> background = gpu().read_texture(picture.get());
    const std::uint8_t grey = background[2];  // red byte of BGRA

    TextRenderer text = renderer(kWidth, kHeight);
    const std::vector<TextOverlayDef> overlays = {white_overlay("qvx")};
    const std::vector<std::uint8_t> pixels = draw_overlays(text, picture.get(), overlays, 5.0f);

    const float left = 126.0f, top = 81.0f, scale = 40.0f;
    const float width = lay_out_text(text.fonts()[0], "qvx", scale).width_px;
    Box bright, dark;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
            const int red = pixels[i + 2];
            if (red > grey + 20) bright.add(static_cast<int>(x), static_cast<int>(y));
            if (red < grey - 20) dark.add(static_cast<int>(x), static_cast<int>(y));
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            const bool near_text = px + 1 >= left && px <= left + width + 3 && py + 1 >= top &&
                                   py <= top + scale + 3;
            if (!near_text) {
                ASSERT_EQ(std::memcmp(&pixels[i], &background[i], 4), 0) << x << "," << y;
            }
        }
    }
    ASSERT_FALSE(bright.empty());
    ASSERT_FALSE(dark.empty());
    // The text fills its block: from the left edge (the font's glyphs start at their origin) to
    // the layout's width, between the ascender and descender lines ("q" descends).
    EXPECT_GE(bright.left, left - 1);
    EXPECT_LE(bright.left, left + 1);
    EXPECT_LE(bright.right, left + width);
    EXPECT_GE(bright.top, top);
    EXPECT_LE(bright.bottom, top + scale);
    EXPECT_GT(bright.right - bright.left, width * 0.8f);
    // The shadow shows only where the text does not cover it: along its lower and right edges.
    EXPECT_GT(dark.right, bright.right);
    EXPECT_GT(dark.bottom, bright.bottom);
    EXPECT_GE(dark.left, bright.left);
    EXPECT_GE(dark.top, bright.top);
    EXPECT_LE(dark.right, left + width + 1.5f + 1);
    EXPECT_LE(dark.bottom, top + scale + 1.5f + 1);
}

// An opaque picture with every byte value in it, so a blend that is not exactly "keep" shows.
std::vector<std::uint8_t> every_byte_value(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> texels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<std::uint8_t>((i * 7 + i / 1280) % 256);
    }
    for (std::size_t i = 3; i < texels.size(); i += 4) texels[i] = 255;
    return texels;
}

TEST_F(TextRendererTest, InvisibleOrTransparentOverlaysLeaveThePictureUnchanged) {
    constexpr std::uint32_t kWidth = 320, kHeight = 120;
    GpuTexture picture = target(kWidth, kHeight);
    const std::vector<std::uint8_t> original = every_byte_value(kWidth, kHeight);

    struct Case {
        const char* what;
        TextOverlayDef overlay;
        float t;
    };
    TextOverlayDef fading_in = white_overlay("qvx");
    fading_in.fade_in = 1.0f;
    TextOverlayDef transparent = white_overlay("qvx");
    transparent.color[3] = 0.0f;
    const std::vector<Case> cases = {
        {"at start with a fade-in (opacity 0)", fading_in, 0.0f},
        {"opacity 0 in the middle of its window", transparent, 5.0f},
        {"empty text", white_overlay(""), 5.0f},
        {"after its window", white_overlay("qvx"), 10.5f},
    };
    TextRenderer text = renderer(kWidth, kHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gpu().write_texture(picture.get(), original);
        const std::vector<TextOverlayDef> overlays = {c.overlay};
        EXPECT_EQ(draw_overlays(text, picture.get(), overlays, c.t), original);
    }
}

TEST_F(TextRendererTest, NoVisibleOverlayDoesNoTextWork) {
    GpuTexture picture = target(320, 120);
    TextRenderer text = renderer(320, 120);
    const std::vector<TextOverlayDef> overlays = {white_overlay("qvx")};
    draw_overlays(text, picture.get(), overlays, 5.0f);
    const std::uint32_t queued = text.queued_glyph_count();
    ASSERT_GT(queued, 0u);
    // Had the frame queued an empty list, the renderer would now hold no glyph quads.
    draw_overlays(text, picture.get(), overlays, 11.0f);
    EXPECT_EQ(text.queued_glyph_count(), queued);
}

// The pipeline warm-up draws with the text pipeline before any frame: it must change no pixel, and
// a frame that has already queued its glyphs must still draw all of them after it.
TEST_F(TextRendererTest, TheInvisibleDrawChangesNoPixelNorTheQueuedGlyphs) {
    constexpr std::uint32_t kWidth = 320, kHeight = 120;
    GpuTexture picture = target(kWidth, kHeight);
    const std::vector<std::uint8_t> original = every_byte_value(kWidth, kHeight);
    TextRenderer text = renderer(kWidth, kHeight);

    gpu().write_texture(picture.get(), original);
    EXPECT_EQ(draw(text, picture.get(), {}, true), original);

    const TextSection visible{"qvx", 40.0f, 0, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, 10.0f, 20.0f};
    gpu().write_texture(picture.get(), original);
    const std::vector<std::uint8_t> reference = draw(text, picture.get(), {visible});
    ASSERT_NE(reference, original);
    gpu().write_texture(picture.get(), original);
    EXPECT_EQ(draw(text, picture.get(), {visible}, true), reference);
}

TEST_F(TextRendererTest, AGlyphCacheThatMustGrowStillDrawsEveryGlyph) {
    constexpr std::uint32_t kWidth = 640, kHeight = 64;
    const std::string sample = "The quick brown fox jumps";
    const TextSection visible{sample, 40.0f, 0, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, 4.0f, 8.0f};
    // Every other printable character, large, drawn far above the target: it changes no pixel,
    // but all of it must enter the cache.
    std::string everything;
    for (char c = '!'; c <= '~'; ++c) everything += c;
    const TextSection filler{everything, 150.0f, 0, {1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, -2000.0f};

    GpuTexture picture = target(kWidth, kHeight);
    const auto frame = [&](TextRenderer& renderer, const std::vector<TextSection>& sections) {
        clear(picture.get(), {0.0, 0.0, 0.2, 1.0});
        return draw(renderer, picture.get(), sections);
    };

    TextRenderer reference_renderer = renderer(kWidth, kHeight);
    const std::vector<std::uint8_t> reference = frame(reference_renderer, {visible});
    ASSERT_EQ(reference_renderer.glyph_cache_side_px(), TextRenderer::kInitialGlyphCacheSidePx);
    clear(picture.get(), {0.0, 0.0, 0.2, 1.0});
    ASSERT_NE(reference, gpu().read_texture(picture.get()));

    // Glyphs cached before the growth must survive it...
    TextRenderer kept = renderer(kWidth, kHeight);
    EXPECT_EQ(frame(kept, {visible}), reference);
    EXPECT_EQ(frame(kept, {filler, visible}), reference);
    EXPECT_GT(kept.glyph_cache_side_px(), TextRenderer::kInitialGlyphCacheSidePx);
    EXPECT_EQ(frame(kept, {visible}), reference);

    // ...and glyphs that arrive in the frame that makes it grow are drawn too.
    TextRenderer fresh = renderer(kWidth, kHeight);
    EXPECT_EQ(frame(fresh, {filler, visible}), reference);
    EXPECT_GT(fresh.glyph_cache_side_px(), TextRenderer::kInitialGlyphCacheSidePx);
}

// A copy of the overlay font whose ascender and descender lines are moved apart, so its
// ascender-to-descender height (1500 units) differs from its em size (1000 units).
std::vector<std::uint8_t> font_with_taller_lines() {
    std::vector<std::uint8_t> bytes =
        *AssetStore::from_directory(LUMOX_SOURCE_DIR).read_bytes("assets/square.otf");
    const auto u16 = [&](std::size_t at) { return std::uint32_t{bytes[at]} << 8 | bytes[at + 1]; };
    const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    const auto put16 = [&](std::size_t at, int value) {
        bytes[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
    };
    const std::uint32_t tables = u16(4);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * std::size_t{i};
        const std::string tag(bytes.begin() + static_cast<long>(record),
                              bytes.begin() + static_cast<long>(record) + 4);
        const std::size_t offset = u32(record + 8);
        if (tag == "hhea") {
            put16(offset + 4, 1100);   // ascender
            put16(offset + 6, -400);   // descender
        } else if (tag == "OS/2") {
            put16(offset + 68, 1100);  // sTypoAscender
            put16(offset + 70, -400);  // sTypoDescender
            put16(offset + 74, 1200);  // usWinAscent
            put16(offset + 76, 400);   // usWinDescent
        }
    }
    return bytes;
}

// The font-unit bounds of one character's outline, top and bottom.
struct VerticalBounds {
    float top = 0.0f;
    float bottom = 0.0f;
};
VerticalBounds outline_bounds(const Font& font, char c) {
    FT_Face face = font.ft_face();
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(c)),
                            FT_LOAD_NO_SCALE),
              0);
    FT_BBox box{};
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return {static_cast<float>(box.yMax), static_cast<float>(box.yMin)};
}

// Sections come from the scene: a problem with one is thrown (the demo's frame makes it fatal,
// authoring mode reports it) and leaves the renderer able to draw the next frame.
TEST_F(TextRendererTest, ASectionItCannotDrawIsThrownAndTheNextFrameStillDraws) {
    struct Case {
        const char* what;
        std::size_t font_index;
        float scale_px;
        const char* message;
    };
    const Case cases[] = {
        {"a font that does not exist", 2, 40.0f,
         "Text renderer: a text section names font 2, but there are 2 fonts"},
        {"a size too large to rasterise", 0, 1e30f,
         "Text renderer: a pixel scale of 1e+30 is too large"},
    };
    constexpr std::uint32_t kWidth = 160, kHeight = 60;
    TextRenderer text = renderer(kWidth, kHeight);
    GpuTexture picture = target(kWidth, kHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextSection bad;
        bad.text = "qvx";
        bad.font_index = c.font_index;
        bad.scale_px = c.scale_px;
        bad.color = {1.0f, 1.0f, 1.0f, 1.0f};
        try {
            draw(text, picture.get(), {bad});
            ADD_FAILURE() << "drawn";
        } catch (const ContentError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }

        clear(picture.get(), {0.0, 0.0, 0.0, 1.0});
        TextSection good = bad;
        good.font_index = 0;
        good.scale_px = 40.0f;
        good.x_px = 10.0f;
        good.y_px = 10.0f;
        const std::vector<std::uint8_t> pixels = draw(text, picture.get(), {good});
        bool lit = false;  // a white text texel over the black picture (red byte of BGRA)
        for (std::size_t i = 2; i < pixels.size(); i += 4) lit = lit || pixels[i] > 200;
        EXPECT_TRUE(lit);
    }
}

TEST_F(TextRendererTest, ThePixelScaleIsTheAscenderToDescenderHeight) {
    constexpr std::uint32_t kWidth = 256, kHeight = 128;
    constexpr float kScale = 48.0f, kTop = 30.0f;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"the demo's font", *AssetStore::from_directory(LUMOX_SOURCE_DIR)
                                             .read_bytes("assets/square.otf")});
    cases.push_back({"a font whose em is not its line height", font_with_taller_lines()});

    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontParseResult parsed = Font::parse(c.bytes);
        ASSERT_TRUE(parsed.font.has_value()) << parsed.error;
        const FontMetrics metrics = parsed.font->metrics();
        const float px_per_unit = kScale / (metrics.ascender - metrics.descender);
        // The cap top of H and the descender bottom of g, where the scale says they must be.
        const float cap_top = kTop + (metrics.ascender - outline_bounds(*parsed.font, 'H').top) *
                                         px_per_unit;
        const float descender_bottom =
            kTop + (metrics.ascender - outline_bounds(*parsed.font, 'g').bottom) * px_per_unit;

        std::vector<Font> fonts;
        fonts.push_back(std::move(*parsed.font));
        TextRenderer text(gpu().device(), std::move(fonts), kWidth, kHeight,
                          WGPUTextureFormat_RGBA8Unorm);
        GpuTexture picture = target(kWidth, kHeight, WGPUTextureFormat_RGBA8Unorm);
        clear(picture.get(), {0.0, 0.0, 0.0, 1.0});
        const std::vector<std::uint8_t> pixels =
            draw(text, picture.get(), {{"Hg", kScale, 0, {1, 1, 1, 1}, 0.0f, 20.0f, kTop}});

        // Rows at least half covered: a row's coverage passes one half where the edge crosses
        // its middle, so the first such row starts within a pixel of the exact edge.
        Box ink;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                if (pixels[(std::size_t{y} * kWidth + x) * 4] >= 128) {
                    ink.add(static_cast<int>(x), static_cast<int>(y));
                }
            }
        }
        ASSERT_FALSE(ink.empty());
        EXPECT_NEAR(ink.top, cap_top, 1.0);
        EXPECT_NEAR(ink.bottom + 1, descender_bottom, 1.0);
    }
}

TEST_F(TextRendererTest, ACharacterTheFontLacksIsDrawnAsItsNotdefBox) {
    constexpr std::uint32_t kWidth = 128, kHeight = 64;
    TextRenderer text = renderer(kWidth, kHeight, WGPUTextureFormat_RGBA8Unorm);
    GpuTexture picture = target(kWidth, kHeight, WGPUTextureFormat_RGBA8Unorm);
    clear(picture.get(), {0.0, 0.0, 0.0, 1.0});
    const std::vector<std::uint8_t> pixels = draw(
        text, picture.get(), {{"\xE4\xB8\xAD", 40.0f, 0, {1, 1, 1, 1}, 0.0f, 10.0f, 10.0f}});
    std::size_t lit = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 200;
    EXPECT_GT(lit, 50u);
}

}  // namespace
