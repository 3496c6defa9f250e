// The shader assets against the pipelines the demo builds for them: every WGSL file is read
// through the embedded asset store (pass shaders as the renderer reads them, includes expanded),
// compiled into its real pipeline on a headless device (any validation error fails with the
// device's message) and rendered at a small size, and the pictures are checked for plausible
// content: not blank, not blown out, opaque, and stable when a feedback chain runs for many
// frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/phases.h"
#include "main/store/asset_store.h"
#include "main/store/shader_includes.h"
#include "pass_rig.h"
#include "support/test_files.h"
#include "support/test_targets.h"

namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 110;

// What a rendered picture looks like, from its BGRA texels.
struct PictureStats {
    double mean = 0.0;         // mean of the colour channels, 0..255
    double spread = 0.0;       // standard deviation of the per-pixel brightness
    uint8_t brightest = 0;     // largest colour channel value anywhere
    double clipped = 0.0;      // share of pixels with all colour channels at 255
    bool opaque = true;        // every alpha is 255
};

PictureStats measure(const std::vector<uint8_t>& bgra) {
    PictureStats stats;
    const std::size_t pixels = bgra.size() / 4;
    double sum = 0.0, sum_sq = 0.0;
    std::size_t clipped = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const uint8_t* px = &bgra[i * 4];
        const double brightness = (px[0] + px[1] + px[2]) / 3.0;
        sum += brightness;
        sum_sq += brightness * brightness;
        stats.brightest = std::max({stats.brightest, px[0], px[1], px[2]});
        if (px[0] == 255 && px[1] == 255 && px[2] == 255) ++clipped;
        if (px[3] != 255) stats.opaque = false;
    }
    stats.mean = sum / static_cast<double>(pixels);
    stats.spread = std::sqrt(std::max(0.0, sum_sq / static_cast<double>(pixels) -
                                               stats.mean * stats.mean));
    stats.clipped = static_cast<double>(clipped) / static_cast<double>(pixels);
    return stats;
}

// A small colourful stand-in for the JPEG textures: diagonal colour bands over a gradient, with
// dark gaps, so warps, blockers and refractions all have something to work on.
RgbaImage test_picture(uint32_t width, uint32_t height) {
    RgbaImage picture{width, height, {}};
    std::vector<uint8_t>& rgba = picture.pixels;
    rgba.reserve(std::size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool gap = ((x + y) / 8) % 3 == 0;
            const auto r = static_cast<uint8_t>(gap ? 10 : 40 + (x * 200) / width);
            const auto g = static_cast<uint8_t>(gap ? 10 : 220 - (y * 180) / height);
            const auto b = static_cast<uint8_t>(gap ? 20 : 120 + ((x + y) % 64) * 2);
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
    }
    return picture;
}

class ShaderAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = std::make_unique<AssetStore>();
        insert_embedded_assets(*store_);
        gpu_ = std::make_unique<HeadlessGpu>();
        const auto vertex = store_->read_text("assets/offscreen.wgsl");
        ASSERT_TRUE(vertex.has_value());
        rig_ = std::make_unique<PassRig>(*gpu_, *vertex);
        // The rig keeps its own reference to the view.
        rig_->add_input("picture", rig_->upload_image(test_picture(128, 64), "picture").get());
    }
    static void TearDownTestSuite() {
        rig_.reset();
        gpu_.reset();
        store_.reset();
    }

    // Pass shaders as the renderer reads them, includes expanded (the packer expanded them
    // already, so a line left to expand here would be a packing fault).
    static std::string shader_text(const std::string& name) {
        if (name.starts_with(kShaderIncludeFolder)) {
            const std::optional<ShaderExpansion> expansion =
                expand_pass_shader(*store_, name.substr(kShaderIncludeFolder.size()));
            if (!expansion || !expansion->shader) return "";
            EXPECT_EQ(expansion->shader->files.size(), 1u) << name << " still has includes";
            return expansion->shader->text;
        }
        const auto text = store_->read_text(name);
        return text.value_or("");
    }

    struct Target {
        GpuTexture texture;
        GpuTextureView view;
    };
    static Target make_target() {
        Target target;
        target.texture = create_test_target(*gpu_, kWidth, kHeight, kRigTargetFormat);
        target.view = default_view(target.texture.get());
        return target;
    }

    static PhaseUniforms uniforms_at(float time, float effect1) {
        return PhaseUniforms{{static_cast<float>(kWidth), static_cast<float>(kHeight)}, time,
                             effect1};
    }

    static inline std::unique_ptr<AssetStore> store_;
    static inline std::unique_ptr<HeadlessGpu> gpu_;
    static inline std::unique_ptr<PassRig> rig_;
};

const char* const kPassShaders[] = {
    "black.wgsl", "synapse.wgsl", "mirelo_env.wgsl", "sunray.wgsl", "end.wgsl",
    "cubez.wgsl", "effect.frag.wgsl", "strange.wgsl", "mirelo.wgsl", "rain.wgsl",
};

TEST_F(ShaderAssets, EveryPassShaderBuildsThePassPipeline) {
    for (const char* shader : kPassShaders) {
        SCOPED_TRACE(shader);
        const std::string text = shader_text(std::string("assets/shaders/") + shader);
        ASSERT_FALSE(text.empty()) << "not in the asset store";
        const RigPipeline built = rig_->build_pass(text, shader);
        EXPECT_EQ(built.error, "");
    }
}

// The code blocks of a Markdown text opened with exactly `fence` ("```wgsl").
std::vector<std::string> fenced_blocks(const std::string& text, std::string_view fence) {
    std::vector<std::string> blocks;
    const std::string open = std::string(fence) + "\n";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        if (at > 0 && text[at - 1] != '\n' && text[at - 1] != ' ') {
            at += open.size();
            continue;
        }
        const std::size_t begin = at + open.size();
        const std::size_t end = text.find("```", begin);
        if (end == std::string::npos) break;
        blocks.push_back(text.substr(begin, end - begin));
        at = end + 3;
    }
    return blocks;
}

// Every whole pass shader the README and the author's manual show (a wgsl block with an
// fs_main) builds the pass pipeline with the shipped includes, so an example that has gone
// stale against the includes or the contract fails here rather than in a reader's hands.
TEST_F(ShaderAssets, TheDocumentsExampleShadersBuildThePassPipeline) {
    const AssetStore loose = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    const ShaderFileReader read = [&](std::string_view name) { return loose.read_text(name); };
    for (const char* document : {"README.md", "docs/authoring.md"}) {
        SCOPED_TRACE(document);
        const std::string text = fixture_text(std::filesystem::path(LUMOX_SOURCE_DIR) / document);
        bool any = false;
        for (const std::string& block : fenced_blocks(text, "```wgsl")) {
            if (block.find("fn fs_main") == std::string::npos) continue;
            any = true;
            SCOPED_TRACE(block.substr(0, block.find('\n')));
            const ShaderExpansion expansion =
                expand_shader_includes("assets/shaders/example.wgsl", block, read);
            ASSERT_TRUE(expansion.shader.has_value()) << expansion.error;
            EXPECT_EQ(rig_->build_pass(expansion.shader->text, "example.wgsl").error, "");
        }
        EXPECT_TRUE(any) << "no whole pass shader found: the blocks are no longer ```wgsl";
    }
}

TEST_F(ShaderAssets, BlitterBuildsTheCopyPipeline) {
    const std::string text = shader_text("assets/blitter.wgsl");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(rig_->build_copy(text).error, "");
}

TEST_F(ShaderAssets, OffscreenTriangleCoversEveryPixel) {
    const RigPipeline white = rig_->build_pass(
        "@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0); }", "white");
    ASSERT_EQ(white.error, "");
    Target target = make_target();
    ASSERT_EQ(rig_->draw_pass(white.pipeline.get(), target.view.get(), uniforms_at(0.0f, 0.0f),
                              {}, 1.0f),
              "");
    const auto texels = gpu_->read_texture(target.texture.get());
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t v) { return v == 255; }));
}

// Each pass shader as the scene uses it: which channels hold a picture, and what its frame
// should look like at a few seconds into a phase.
struct RenderCase {
    const char* shader;
    int pictures;         // channels 0..pictures-1 name the test picture; the rest are unused
    double min_mean;      // the frame is not blank (0..255 scale)
    double max_mean;      // nor washed out
    double min_spread;    // and it has structure, not one flat colour
};

TEST_F(ShaderAssets, EveryPassShaderRendersAPlausibleFrame) {
    const RenderCase cases[] = {
        {"black.wgsl", 0, 0.0, 12.0, 0.0},
        {"synapse.wgsl", 0, 3.0, 160.0, 4.0},
        {"mirelo_env.wgsl", 1, 3.0, 200.0, 4.0},
        {"sunray.wgsl", 1, 5.0, 200.0, 4.0},
        {"end.wgsl", 0, 2.0, 120.0, 2.0},
        {"cubez.wgsl", 1, 5.0, 200.0, 4.0},
        {"effect.frag.wgsl", 0, 5.0, 200.0, 4.0},  // the fallback: no inputs at all
        {"effect.frag.wgsl", 1, 5.0, 220.0, 4.0},
        {"strange.wgsl", 0, 3.0, 160.0, 4.0},
        {"mirelo.wgsl", 1, 5.0, 220.0, 4.0},
        {"rain.wgsl", 2, 0.5, 160.0, 1.0},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shader << " with " << c.pictures << " pictures");
        const RigPipeline built = rig_->build_pass(
            shader_text(std::string("assets/shaders/") + c.shader), c.shader);
        ASSERT_EQ(built.error, "");
        const std::vector<std::string> inputs(static_cast<std::size_t>(c.pictures), "picture");
        for (const float time : {0.0f, 5.3f}) {
            SCOPED_TRACE(::testing::Message() << "time " << time);
            Target target = make_target();
            ASSERT_EQ(rig_->draw_pass(built.pipeline.get(), target.view.get(),
                                      uniforms_at(time, 0.5f), inputs, 1.0f),
                      "");
            const PictureStats stats = measure(gpu_->read_texture(target.texture.get()));
            EXPECT_TRUE(stats.opaque);
            EXPECT_GE(stats.mean, c.min_mean);
            EXPECT_LE(stats.mean, c.max_mean);
            EXPECT_GE(stats.spread, c.min_spread);
            EXPECT_LT(stats.clipped, 0.25) << "a quarter of the frame is pure white";
        }
    }
}

TEST_F(ShaderAssets, FeedbackChainsSettleInsteadOfBurningOut) {
    // The scene's feedback loops: a buffer pass reads the buffer that a second pass makes from
    // it, one frame later. Run many frames and check the loop neither dies nor fills up.
    struct Chain {
        const char* first;    // reads [second's buffer, picture]
        const char* second;   // reads [first's buffer]
        double max_mean;
    };
    const Chain chains[] = {
        {"rain.wgsl", "effect.frag.wgsl", 140.0},
        {"mirelo_env.wgsl", "effect.frag.wgsl", 200.0},
    };
    for (const Chain& chain : chains) {
        SCOPED_TRACE(::testing::Message() << chain.first << " <-> " << chain.second);
        const RigPipeline first = rig_->build_pass(
            shader_text(std::string("assets/shaders/") + chain.first), chain.first);
        const RigPipeline second = rig_->build_pass(
            shader_text(std::string("assets/shaders/") + chain.second), chain.second);
        ASSERT_EQ(first.error, "");
        ASSERT_EQ(second.error, "");
        Target a = make_target();
        Target b = make_target();
        rig_->add_input("a", a.view.get());
        rig_->add_input("b", b.view.get());
        // mirelo_env takes the picture first and the trail second; rain the other way round.
        const bool trail_first = std::string(chain.first) == "rain.wgsl";
        for (int frame = 0; frame < 90; ++frame) {
            const float time = 2.0f + static_cast<float>(frame) / 30.0f;
            const std::vector<std::string> in_first =
                trail_first ? std::vector<std::string>{"b", "picture"}
                            : std::vector<std::string>{"picture", "b"};
            ASSERT_EQ(rig_->draw_pass(first.pipeline.get(), a.view.get(),
                                      uniforms_at(time, 0.8f), in_first, 1.0f),
                      "");
            ASSERT_EQ(rig_->draw_pass(second.pipeline.get(), b.view.get(),
                                      uniforms_at(time, 0.8f), std::vector<std::string>{"a"}, 1.0f),
                      "");
        }
        const PictureStats stats = measure(gpu_->read_texture(b.texture.get()));
        EXPECT_GT(stats.mean, 0.5);
        EXPECT_LT(stats.mean, chain.max_mean);
        EXPECT_LT(stats.clipped, 0.2);
    }
}

TEST_F(ShaderAssets, BlitterCopiesPlainlyWithoutEffectsAndStaysSaneWithThem) {
    const RigPipeline copy = rig_->build_copy(shader_text("assets/blitter.wgsl"));
    ASSERT_EQ(copy.error, "");
    // A source in the surface format with a known pattern, written directly.
    Target source = make_target();
    std::vector<uint8_t> pattern(std::size_t{kWidth} * kHeight * 4);
    for (std::size_t i = 0; i < pattern.size(); i += 4) {
        const std::size_t px = i / 4;
        pattern[i] = static_cast<uint8_t>(px % 251);
        pattern[i + 1] = static_cast<uint8_t>((px / kWidth) * 2);
        pattern[i + 2] = static_cast<uint8_t>((px * 7) % 256);
        pattern[i + 3] = 255;
    }
    gpu_->write_texture(source.texture.get(), pattern);

    Target plain = make_target();
    ASSERT_EQ(rig_->draw_copy(copy.pipeline.get(), source.view.get(), plain.view.get(),
                              CopyUniforms{{1.0f, 1.0f}, 12.5f, 0.0f, 0.0f, 0.0f}),
              "");
    const auto copied = gpu_->read_texture(plain.texture.get());
    ASSERT_EQ(copied.size(), pattern.size());
    int worst = 0;
    for (std::size_t i = 0; i < copied.size(); ++i) {
        worst = std::max(worst, std::abs(int{copied[i]} - int{pattern[i]}));
    }
    EXPECT_LE(worst, 1) << "with both effects at 0 the copy must be plain";

    Target styled = make_target();
    ASSERT_EQ(rig_->draw_copy(copy.pipeline.get(), source.view.get(), styled.view.get(),
                              CopyUniforms{{1.0f, 1.0f}, 12.5f, 1.0f, 1.0f, 0.0f}),
              "");
    const PictureStats plain_stats = measure(copied);
    const PictureStats styled_stats = measure(gpu_->read_texture(styled.texture.get()));
    EXPECT_TRUE(styled_stats.opaque);
    EXPECT_GT(styled_stats.mean, plain_stats.mean * 0.5);
    EXPECT_LT(styled_stats.mean, plain_stats.mean * 1.5);
}

// A stand-in for the music input: 512 x 2 texels like it, every band's level, smoothed level and
// onset at `level`, the loudness too (row 1, texel 0).
RgbaImage flat_music(uint8_t level) {
    RgbaImage music{512, 2, std::vector<uint8_t>(512 * 2 * 4, 0)};
    for (std::size_t x = 0; x < 512; ++x) {
        for (std::size_t c = 0; c < 4; ++c) music.pixels[4 * x + c] = c == 3 ? 255 : level;
    }
    music.pixels[4 * 512] = level;
    return music;
}

// The shaders that several phases share answer the music only where the scene gives it to them:
// with the music silent they draw what they draw without it (the phases that do not list it),
// and a loud kick lights them up.
TEST_F(ShaderAssets, SharedShadersReactToTheMusicOnlyWhereTheSceneGivesIt) {
    rig_->add_input("silent music", rig_->upload_image(flat_music(0), "silent music").get());
    rig_->add_input("loud music", rig_->upload_image(flat_music(255), "loud music").get());
    struct Case {
        const char* shader;
        std::vector<std::string> before;  // the channels ahead of the music's
        double brighter;                  // a loud kick's frame over the silent one, at least
    };
    const Case cases[] = {
        {"strange.wgsl", {}, 1.15},
        {"mirelo.wgsl", {"picture"}, 1.15},
        {"mirelo_env.wgsl", {"picture", "picture"}, 1.1},
        {"effect.frag.wgsl", {"picture"}, 1.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        const RigPipeline built = rig_->build_pass(shader_text(std::string("assets/shaders/") + c.shader), c.shader);
        ASSERT_EQ(built.error, "");
        const auto draw = [&](const char* music) {
            std::vector<std::string> inputs = c.before;
            if (music != nullptr) inputs.emplace_back(music);
            Target target = make_target();
            EXPECT_EQ(rig_->draw_pass(built.pipeline.get(), target.view.get(), uniforms_at(5.3f, 0.5f), inputs, 1.0f), "");
            return gpu_->read_texture(target.texture.get());
        };
        const auto without = draw(nullptr);
        EXPECT_EQ(draw("silent music"), without);
        EXPECT_GT(measure(draw("loud music")).mean, measure(without).mean * c.brighter);
    }
}

// The film grain, on flat grey sources with the film effect full: black stays exactly black (no
// grain to clip), a grey changes with each film frame (1/24 s) and not within one, a second later
// it is a different pattern, and no pixel moves by more than the grain's swing (0.02 either side
// on the encoded scale: 5 of 255 levels, plus rounding).
TEST_F(ShaderAssets, BlitterGrainSparesBlackAndNeverRepeatsEachSecond) {
    const RigPipeline copy = rig_->build_copy(shader_text("assets/blitter.wgsl"));
    ASSERT_EQ(copy.error, "");
    const auto render = [&](uint8_t level, float time) {
        Target source = make_target();
        std::vector<uint8_t> flat(std::size_t{kWidth} * kHeight * 4, level);
        for (std::size_t i = 3; i < flat.size(); i += 4) flat[i] = 255;
        gpu_->write_texture(source.texture.get(), flat);
        Target out = make_target();
        EXPECT_EQ(rig_->draw_copy(copy.pipeline.get(), source.view.get(), out.view.get(),
                                  CopyUniforms{{1.0f, 1.0f}, time, 0.0f, 1.0f, 0.0f}),
                  "");
        return gpu_->read_texture(out.texture.get());
    };
    struct Difference {
        int largest = 0;
        double mean = 0.0;
    };
    const auto difference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        Difference d;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int delta = std::abs(int{a[i]} - int{b[i]});
            d.largest = std::max(d.largest, delta);
            d.mean += delta;
        }
        d.mean /= static_cast<double>(a.size());
        return d;
    };

    const auto black = render(0, 7.3f);
    for (std::size_t i = 0; i < black.size(); i += 4) {
        ASSERT_EQ(black[i] | black[i + 1] | black[i + 2], 0) << "pixel " << i / 4;
    }
    for (const uint8_t level : {uint8_t{60}, uint8_t{128}, uint8_t{220}}) {
        SCOPED_TRACE(::testing::Message() << "grey " << int{level});
        const auto at = render(level, 7.3f);
        EXPECT_EQ(difference(at, render(level, 7.31f)).largest, 0) << "within one film frame";
        const Difference next_frame = difference(at, render(level, 7.3f + 1.0f / 24.0f));
        EXPECT_GT(next_frame.mean, 0.5);
        EXPECT_LE(next_frame.largest, 2 * 6);
        EXPECT_GT(difference(at, render(level, 8.3f)).mean, 0.5) << "the same pattern a second later";
    }
}

}  // namespace
