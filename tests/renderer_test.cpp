// The renderer on lavapipe with pixels read back: whole frames encoded for chosen demo times into
// small offscreen targets (the same code the window path runs), compared with values worked out
// by hand. Targets are "bgra8unorm-srgb", the demo's surface format, so a linear value v is stored
// as the sRGB byte of v (0.5 -> 188). Tolerance: 1 step per byte unless a case says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/builtin_shaders.h"
#include "engine/render/pass_contract.h"
#include "engine/render/pass_encoding.h"
#include "engine/render/renderer.h"
#include "support/kit_renderer.h"
#include "engine/render/uniform_blocks.h"
#include "engine/textures/image_decode.h"
#include "main/scene/scene.h"
#include "main/store/asset_store.h"
#include "support/packed_assets.h"
#include "support/test_files.h"
#include "support/test_targets.h"

// The author's manual's example as the build packs it (cmake/authoring_example.cmake).
void insert_authoring_example_assets(AssetStore& store);

namespace {

constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

// Shader sources for the fixture scenes. Each samples at exact texel centres (all targets have
// the render size), so what a pass reads is what was stored.
constexpr const char* kWhite = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 1.0, 1.0, 1.0); }
)";

constexpr const char* kChannelHeader = R"(
struct Uniforms { resolution: vec2<f32>, time: f32, effect1: f32, }
@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(1) @binding(0) var t_channel0: texture_2d<f32>;
@group(1) @binding(1) var s_channel0: sampler;
@group(1) @binding(2) var t_channel1: texture_2d<f32>;
@group(1) @binding(3) var s_channel1: sampler;
fn channel0(pos: vec4<f32>) -> vec4<f32> {
    return textureSample(t_channel0, s_channel0, pos.xy / uniforms.resolution);
}
fn channel1(pos: vec4<f32>) -> vec4<f32> {
    return textureSample(t_channel1, s_channel1, pos.xy / uniforms.resolution);
}
)";

// Red = phase time / 10: tells frames apart.
constexpr const char* kClockBody = R"(
@fragment fn fs_main(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(uniforms.time / 10.0, 0.0, 0.0, 1.0);
}
)";
// Channel 0 unchanged.
constexpr const char* kCopyChannelBody = R"(
@fragment fn fs_main(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
    return channel0(pos);
}
)";
// Red from channel 0, green from channel 1's red.
constexpr const char* kMixBody = R"(
@fragment fn fs_main(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(channel0(pos).r, channel1(pos).r, 0.0, 1.0);
}
)";
// Green where channel 0 is opaque (the dummy), red where it is transparent (a fresh target).
constexpr const char* kAlphaProbeBody = R"(
@fragment fn fs_main(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
    let a = channel0(pos).a;
    return vec4<f32>(1.0 - a, a, 0.0, 1.0);
}
)";
constexpr const char* kBlue = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(0.0, 0.0, 1.0, 1.0); }
)";

std::string with_header(const char* body) { return std::string(kChannelHeader) + body; }

// Linear value to the byte an sRGB target stores.
int srgb_byte(double linear) {
    const double encoded = linear <= 0.0031308 ? 12.92 * linear
                                               : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
}

// The fixture scenes' files. Every store holds the demo's two fonts, without which no renderer
// can be built.
class FixtureAssets {
public:
    FixtureAssets() {
        add_demo_file("assets/square.otf");
        add_demo_file("assets/pixelary.ttf");
    }
    void add(const std::string& name, const std::string& text) { packed_.add_text(name, text); }
    // A file of the demo's own assets folder, under its own name.
    void add_demo_file(const std::string& name) {
        packed_.add(name, fixture_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / name));
    }
    const AssetStore& store() const { return packed_.store(); }

private:
    PackedAssets packed_;
};

PhaseDef phase(float start, float duration, float fade_in, float fade_out,
               std::vector<PassDef> passes) {
    PhaseDef def;
    def.start = start;
    def.duration = duration;
    def.fade_in = fade_in;
    def.fade_out = fade_out;
    def.passes = std::move(passes);
    return def;
}

PassDef pass(std::string type, std::string id, std::string shader,
             std::vector<std::string> inputs = {}) {
    return PassDef{std::move(type), std::move(id), std::move(shader), std::move(inputs)};
}

// BGRA bytes of one pixel.
struct Texel {
    int b, g, r, a;
};

class Picture {
public:
    Picture(std::vector<uint8_t> bgra, uint32_t width) : bgra_(std::move(bgra)), width_(width) {}
    Texel at(uint32_t x, uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width_ + x) * 4;
        return {bgra_[i], bgra_[i + 1], bgra_[i + 2], bgra_[i + 3]};
    }
    uint32_t width() const { return width_; }
    uint32_t height() const { return static_cast<uint32_t>(bgra_.size() / 4 / width_); }

private:
    std::vector<uint8_t> bgra_;
    uint32_t width_;
};

void expect_texel(const Texel& got, int r, int g, int b, int a, int tolerance = 1) {
    EXPECT_NEAR(got.r, r, tolerance);
    EXPECT_NEAR(got.g, g, tolerance);
    EXPECT_NEAR(got.b, b, tolerance);
    EXPECT_NEAR(got.a, a, tolerance);
}

class RendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gpu_ = std::make_unique<HeadlessGpu>(); }
    static void TearDownTestSuite() { gpu_.reset(); }

    KitRenderer make_renderer(uint32_t render_height) {
        scene_.music = "assets/none.mp3";
        return KitRenderer(*gpu_, kFormat, RenderSize(render_height), assets_.store(), scene_);
    }

    // Encodes the frame for `t` into a fresh target of the given size and reads it back. The
    // target starts grey, so a frame that leaves pixels unwritten shows.
    Picture frame(Renderer& renderer, float t, uint32_t width, uint32_t height) {
        GpuTexture target = create_test_target(*gpu_, width, height, kFormat);
        gpu_->write_texture(target.get(), std::vector<uint8_t>(std::size_t{width} * height * 4, 77));
        const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu_->device(), nullptr)};
        renderer.encode_frame(encoder.get(), t, view.get(), width, height);
        gpu_->submit(std::move(encoder));
        return Picture(gpu_->read_texture(target.get()), width);
    }

    // A frame at the render size: the copy maps texels one to one.
    Picture frame(Renderer& renderer, float t) {
        return frame(renderer, t, renderer.size().width(), renderer.size().height());
    }

    static inline std::unique_ptr<HeadlessGpu> gpu_;
    FixtureAssets assets_;
    SceneConfig scene_;
};

TEST_F(RendererTest, FadeScalesThePassOutputFromOpaqueBlack) {
    assets_.add("assets/shaders/white.wgsl", kWhite);
    // Fade in over 2 s, fade out over the last 2 s.
    scene_.phases = {phase(10.0f, 10.0f, 2.0f, 2.0f, {pass("image", "", "white.wgsl")})};
    auto renderer = make_renderer(30);
    struct Case {
        float t;
        int expected;  // every colour byte; alpha is always 255
    };
    const Case cases[] = {
        {10.0f, 0},                // fade 0: opaque black, not transparent
        {11.0f, srgb_byte(0.5)},   // fade 0.5: linear 0.5, byte 188
        {11.5f, srgb_byte(0.75)},
        {15.0f, 255},              // full
        {19.0f, srgb_byte(0.5)},   // fade-out half way
    };
    ASSERT_EQ(srgb_byte(0.5), 188);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        const Picture picture = frame(*renderer, c.t);
        for (const auto& [x, y] : {std::pair{0u, 0u}, {35u, 15u}, {69u, 29u}}) {
            expect_texel(picture.at(x, y), c.expected, c.expected, c.expected, 255);
        }
    }
}

TEST_F(RendererTest, BlackFrameWhenNoPhaseIsActive) {
    assets_.add("assets/shaders/white.wgsl", kWhite);
    scene_.phases = {phase(1.0f, 1.0f, 0.0f, 0.0f, {pass("image", "", "white.wgsl")}),
                     phase(3.0f, 1.0f, 0.0f, 0.0f, {pass("image", "", "white.wgsl")})};
    auto renderer = make_renderer(30);
    for (const float t : {0.0f, 2.0f, 2.5f, 4.0f, 100.0f}) {
        SCOPED_TRACE(::testing::Message() << "t = " << t);
        const Picture picture = frame(*renderer, t, 50, 40);  // another shape: no copy at all
        expect_texel(picture.at(0, 0), 0, 0, 0, 255, 0);
        expect_texel(picture.at(25, 20), 0, 0, 0, 255, 0);
    }
    expect_texel(frame(*renderer, 1.5f).at(10, 10), 255, 255, 255, 255, 0);
}

TEST_F(RendererTest, BuffersAreReadInTheSameFrameAndFeedbackFromThePrevious) {
    assets_.add("assets/shaders/clock.wgsl", with_header(kClockBody));
    assets_.add("assets/shaders/copy.wgsl", with_header(kCopyChannelBody));
    assets_.add("assets/shaders/mix.wgsl", with_header(kMixBody));
    // "previous" copies "latest" before "latest" is drawn: it holds the last frame's clock.
    scene_.phases = {phase(0.0f, 100.0f, 0.0f, 0.0f,
                           {pass("buffer", "previous", "copy.wgsl", {"latest"}),
                            pass("buffer", "latest", "clock.wgsl"),
                            pass("image", "", "mix.wgsl", {"previous", "latest"})})};
    auto renderer = make_renderer(30);
    struct Step {
        float t;
        double previous_red;  // linear
        double latest_red;
    };
    // The first frame's feedback reads a target nothing has drawn into yet: zero. The warm-up
    // draws must not have touched it.
    const Step steps[] = {{2.0f, 0.0, 0.2}, {3.0f, 0.2, 0.3}, {7.5f, 0.3, 0.75}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "t = " << s.t);
        const Picture picture = frame(*renderer, s.t);
        // Each value goes through one 8-bit sRGB store per target it passes: allow 2 steps.
        expect_texel(picture.at(7, 9), srgb_byte(s.previous_red), srgb_byte(s.latest_red), 0, 255,
                     2);
    }
}

TEST_F(RendererTest, PhaseWithoutPassesShowsTheLastPicture) {
    assets_.add("assets/shaders/white.wgsl", kWhite);
    scene_.phases = {phase(0.0f, 1.0f, 0.0f, 0.0f, {pass("image", "", "white.wgsl")}),
                     phase(1.0f, 1.0f, 0.0f, 0.0f, {})};
    auto renderer = make_renderer(30);
    frame(*renderer, 0.5f);
    expect_texel(frame(*renderer, 1.5f).at(3, 3), 255, 255, 255, 255, 0);
}

TEST_F(RendererTest, InputsNamingNothingGetTheOpaqueDummy) {
    assets_.add("assets/shaders/probe.wgsl", with_header(kAlphaProbeBody));
    assets_.add("assets/shaders/white.wgsl", kWhite);
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        bool dummy;  // channel 0 holds the dummy (opaque) rather than an undrawn buffer
    };
    const Case cases[] = {
        {"unknown name", {"nothing.jpg"}, true},
        {"main is not the main target", {"main"}, true},
        {"no inputs", {}, true},
        {"a buffer of a later phase, not drawn yet", {"later"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_.phases = {phase(0.0f, 1.0f, 0.0f, 0.0f, {pass("image", "", "probe.wgsl", c.inputs)}),
                         phase(1.0f, 1.0f, 0.0f, 0.0f, {pass("buffer", "later", "white.wgsl")})};
        auto renderer = make_renderer(30);
        const Picture picture = frame(*renderer, 0.5f);
        if (c.dummy) {
            expect_texel(picture.at(5, 5), 0, 255, 0, 255, 0);
        } else {
            expect_texel(picture.at(5, 5), 255, 0, 0, 255, 0);
        }
    }
}

TEST_F(RendererTest, TargetsOfBufferPasses) {
    assets_.add("assets/shaders/white.wgsl", kWhite);
    scene_.phases = {
        phase(0.0f, 1.0f, 0.0f, 0.0f,
              {pass("buffer", "N", "white.wgsl"), pass("Buffer", "M", "white.wgsl"),
               pass("image", "I", "white.wgsl")}),
        phase(1.0f, 1.0f, 0.0f, 0.0f, {pass("buffer", "", "white.wgsl")}),
        phase(2.0f, 1.0f, 0.0f, 0.0f, {}),
    };
    auto renderer = make_renderer(30);
    std::vector<std::vector<std::string>> targets;
    for (const Phase& p : renderer->phases()) {
        targets.emplace_back();
        for (const Pass& each : p.passes) targets.back().push_back(each.target);
    }
    const std::vector<std::vector<std::string>> expected = {{"N", "main", "main"}, {""}, {}};
    EXPECT_EQ(targets, expected);
    std::set<std::string> names;
    for (const auto& [name, view] : renderer->named_targets()) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"", "N"}));
    const WGPUTextureView main_target = renderer->target_view("main");
    EXPECT_EQ(renderer->target_view("M"), main_target);
    EXPECT_NE(renderer->target_view("N"), main_target);
}

TEST_F(RendererTest, LetterboxBarsAndScale) {
    assets_.add("assets/shaders/white.wgsl", kWhite);
    scene_.phases = {phase(0.0f, 1.0f, 0.0f, 0.0f, {pass("image", "", "white.wgsl")})};
    auto renderer = make_renderer(90);  // 210 x 90, the 2520 x 1080 aspect
    struct Case {
        const char* what;
        uint32_t width, height;
        // The picture's extent in the target, exclusive; outside it the black bars.
        uint32_t left, right, top, bottom;
    };
    const Case cases[] = {
        // 1920 x 1080 scaled to 270 lines: scale (1, 0.7619), picture rows 32.1 to 237.9.
        {"16:9", 480, 270, 0, 480, 33, 237},
        // 3440 x 1440 scaled to 270 lines: scale (0.9767, 1), picture columns 7.5 to 637.5.
        {"43:18", 645, 270, 8, 637, 0, 270},
        {"the render aspect", 420, 180, 0, 420, 0, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = frame(*renderer, 0.5f, c.width, c.height);
        int wrong = 0;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                // Pixels on the picture's edge are partly covered; skip them.
                const bool edge =
                    x + 1 == c.left || x == c.right || y + 1 == c.top || y == c.bottom;
                if (edge) continue;
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                const Texel t = picture.at(x, y);
                const int expected = inside ? 255 : 0;
                if (t.r != expected || t.g != expected || t.b != expected || t.a != 255) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(RendererTest, MissingPassShadersFallBackWithOneLineEach) {
    struct Case {
        const char* what;
        std::vector<PassDef> passes;
        std::string expected_messages;
        std::array<int, 3> colour;  // the fixture effect.frag draws blue, white.wgsl white
    };
    const Case cases[] = {
        {"present shader", {pass("image", "", "white.wgsl")}, "", {255, 255, 255}},
        {"missing, effect.frag present",
         {pass("image", "", "absent.wgsl")},
         "Shader not found: assets/shaders/absent.wgsl\n",
         {0, 0, 255}},
        {"two passes missing the same file",
         {pass("buffer", "b", "gone.wgsl"), pass("image", "", "gone.wgsl")},
         "Shader not found: assets/shaders/gone.wgsl\n"
         "Shader not found: assets/shaders/gone.wgsl\n",
         {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureAssets assets;
        assets.add("assets/shaders/white.wgsl", kWhite);
        assets.add("assets/shaders/effect.frag.wgsl", kBlue);
        scene_.phases = {phase(0.0f, 1.0f, 0.0f, 0.0f, c.passes)};
        ::testing::internal::CaptureStderr();
        KitRenderer renderer(*gpu_, kFormat, RenderSize(30), assets.store(), scene_);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected_messages);
        expect_texel(frame(*renderer, 0.5f).at(4, 4), c.colour[0], c.colour[1], c.colour[2], 255, 0);
    }
}

// Channel 0 read at level 0 at the centre of the texel that this pixel's share of the picture
// starts at, so the expected colour is one texel of the decoded image.
constexpr const char* kTexelProbeBody = R"(
@fragment fn fs_main(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
    let dims = vec2<f32>(textureDimensions(t_channel0));
    let texel = floor(floor(pos.xy) * dims / uniforms.resolution);
    return textureSampleLevel(t_channel0, s_channel0, (texel + 0.5) / dims, 0.0);
}
)";

TEST_F(RendererTest, ImageInputsSampleTheirPicture) {
    assets_.add_demo_file("assets/textures/qvx.jpg");
    assets_.add("assets/shaders/probe.wgsl", with_header(kTexelProbeBody));
    scene_.phases = {phase(0.0f, 1.0f, 0.0f, 0.0f, {pass("image", "", "probe.wgsl", {"qvx.jpg"})})};
    auto renderer = make_renderer(30);
    const Picture picture = frame(*renderer, 0.5f);

    const std::optional<RgbaImage> image = decode_image(
        fixture_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / "assets/textures/qvx.jpg"));
    ASSERT_TRUE(image.has_value());
    int wrong = 0;
    std::set<int> reds;
    for (uint32_t y = 0; y < picture.height(); ++y) {
        for (uint32_t x = 0; x < picture.width(); ++x) {
            const std::size_t tx = std::size_t{x} * image->width / picture.width();
            const std::size_t ty = std::size_t{y} * image->height / picture.height();
            const uint8_t* rgba = &image->pixels[(ty * image->width + tx) * 4];
            // The bytes are sampled as stored (no sRGB decoding), then stored into the sRGB
            // target: two roundings.
            const Texel got = picture.at(x, y);
            const bool near = std::abs(got.r - srgb_byte(rgba[0] / 255.0)) <= 2 &&
                              std::abs(got.g - srgb_byte(rgba[1] / 255.0)) <= 2 &&
                              std::abs(got.b - srgb_byte(rgba[2] / 255.0)) <= 2 && got.a == 255;
            if (!near) ++wrong;
            reds.insert(got.r);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reds.size(), 20u) << "a picture, not a flat colour";
}

TEST_F(RendererTest, OverlaysLieOverThePassesWhileVisibleAndOnlyWithAPhase) {
    assets_.add("assets/shaders/blue.wgsl", kBlue);
    scene_.phases = {phase(0.0f, 10.0f, 0.0f, 0.0f, {pass("image", "", "blue.wgsl")})};
    TextOverlayDef overlay;
    overlay.text = "HELLO";
    overlay.x = 0.05f;
    overlay.y = 0.1f;
    overlay.size = 600.0f;  // 50 pixels at 90 lines
    overlay.color = {1.0f, 1.0f, 1.0f, 1.0f};
    overlay.start = 2.0f;
    overlay.end = 4.0f;
    TextOverlayDef after_the_phases = overlay;
    after_the_phases.start = 12.0f;
    after_the_phases.end = 14.0f;
    scene_.text_overlays = {overlay, after_the_phases};
    auto renderer = make_renderer(90);

    struct Case {
        float t;
        bool text;        // white text pixels over the picture
        int background;   // blue byte of the untouched pixels: the pass, or the black frame
    };
    const Case cases[] = {
        {1.0f, false, 255},  // before the overlay
        {3.0f, true, 255},   // visible: drawn after the passes, so not cleared by them
        {5.0f, false, 255},  // after it: the passes clear the text away again
        {13.0f, false, 0},   // an overlay without an active phase is not drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        const Picture picture = frame(*renderer, c.t);
        int white = 0;
        for (uint32_t y = 0; y < picture.height(); ++y) {
            for (uint32_t x = 0; x < picture.width(); ++x) {
                if (picture.at(x, y).r > 200) ++white;
            }
        }
        if (c.text) {
            EXPECT_GT(white, 100);
        } else {
            EXPECT_EQ(white, 0);
        }
        // Far from the text's corner, the picture as the pass or the black frame left it.
        expect_texel(picture.at(200, 85), 0, 0, c.background, 255, 0);
    }
}

// The fractal's escape test on the CPU, with many more iterations than the shader: a sample that
// stays bounded here for 1024 steps is far from escaping within 128 on any GPU's arithmetic.
bool bounded_far_beyond_128(float fx, float fy, float width, float height, float time) {
    const float px = (fx - width * 0.5f) / height;
    const float py = (fy - height * 0.5f) / height;
    const float a = std::cos(std::sin(time / 8.0f)) * 6.2831f;
    float x = std::cos(a) * px - std::sin(a) * py;
    float y = std::sin(a) * px + std::cos(a) * py;
    x -= std::cos(time / 2.0f) / 2.0f;
    y -= std::sin(time / 3.0f) / 5.0f;
    const float zoom = 200.0f + std::sin(time / 7.0f) * 50.0f;
    const float cx = -0.57735f + 0.004f + x / zoom;
    const float cy = 0.57735f + y / zoom;
    float zx = 0.0f, zy = 0.0f;
    for (int k = 0; k < 1024; ++k) {
        const float nx = zx * zx - zy * zy + cx;
        zy = 2.0f * zx * zy + cy;
        zx = nx;
        if (zx * zx + zy * zy > 1.0f / 0.005f) return false;
    }
    return true;
}

TEST_F(RendererTest, FractalFallbackIsOpaqueAndBlackWhereOrbitsStayBounded) {
    // No pass shader and no effect.frag: the built-in fractal, at phase time 10.
    scene_.phases = {phase(0.0f, 20.0f, 0.0f, 0.0f, {pass("image", "", "absent.wgsl")})};
    ::testing::internal::CaptureStderr();
    auto renderer = make_renderer(90);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Shader not found: assets/shaders/absent.wgsl\n");
    const float time = 10.0f;
    const Picture picture = frame(*renderer, time);
    const auto width = static_cast<float>(picture.width());
    const auto height = static_cast<float>(picture.height());
    int bounded_pixels = 0, bounded_black = 0, lit = 0;
    for (uint32_t y = 0; y < picture.height(); ++y) {
        for (uint32_t x = 0; x < picture.width(); ++x) {
            const Texel t = picture.at(x, y);
            ASSERT_EQ(t.a, 255) << x << ", " << y;
            if (std::max({t.r, t.g, t.b}) > 40) ++lit;
            bool bounded = true;
            for (int j = 0; j < 4 && bounded; ++j) {
                for (int i = 0; i < 4 && bounded; ++i) {
                    const float sx = static_cast<float>(x) + 0.5f + static_cast<float>(i) / 4.0f;
                    const float sy = static_cast<float>(y) + 0.5f + static_cast<float>(j) / 4.0f;
                    bounded = bounded_far_beyond_128(sx, sy, width, height, time);
                }
            }
            if (!bounded) continue;
            ++bounded_pixels;
            if (t.r == 0 && t.g == 0 && t.b == 0) ++bounded_black;
        }
    }
    // This view holds a few dozen such pixels; every one must be black.
    EXPECT_GE(bounded_pixels, 10);
    EXPECT_EQ(bounded_black, bounded_pixels);
    EXPECT_GT(lit, static_cast<int>(picture.width() * picture.height() / 4)) << "mostly dark";
}

TEST_F(RendererTest, BuiltInCopyReturnsTheSampledColourBitForBit) {
    constexpr uint32_t kWidth = 64, kHeight = 48;
    WGPUDevice device = gpu_->device();
    GpuTexture source = create_test_target(*gpu_, kWidth, kHeight, kFormat);
    std::vector<uint8_t> pattern(std::size_t{kWidth} * kHeight * 4);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<uint8_t>((i * 37 + i / 256 * 11) % 256);
    }
    gpu_->write_texture(source.get(), pattern);
    const GpuTextureView source_view{wgpuTextureCreateView(source.get(), nullptr)};

    const GpuBindGroupLayout copy_layout = create_copy_layout(device);
    const GpuShaderModule module = create_wgsl_module(device, COPY_SHADER_WGSL, "Copy Shader");
    const GpuRenderPipeline pipeline =
        create_copy_pipeline(device, copy_layout.get(), module.get(), kFormat);
    const GpuSampler sampler = create_clamp_sampler(device);

    const CopyUniforms cases[] = {
        {{1.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
        {{1.0f, 1.0f}, 123.25f, 1.0f, -3.0f, 0.0f},
        {{1.0f, 1.0f}, 7.0f, 1e6f, 0.5f, 0.0f},
    };
    for (const CopyUniforms& uniforms : cases) {
        SCOPED_TRACE(::testing::Message() << "time " << uniforms.time << " effects "
                                          << uniforms.effect1 << ", " << uniforms.effect2);
        const GpuBuffer buffer = create_uniform_buffer(
            device, std::as_bytes(std::span(&uniforms, 1)), "Copy Uniforms");
        const GpuBindGroup group = create_copy_bind_group(device, copy_layout.get(),
                                                          source_view.get(), sampler.get(),
                                                          buffer.get());
        GpuTexture target = create_test_target(*gpu_, kWidth, kHeight, kFormat);
        const GpuTextureView target_view{wgpuTextureCreateView(target.get(), nullptr)};
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(device, nullptr)};
        encode_copy_pass(encoder.get(), target_view.get(), pipeline.get(), group.get());
        gpu_->submit(std::move(encoder));
        EXPECT_EQ(gpu_->read_texture(target.get()), pattern);
    }
}

TEST(PassInputBindings, ChannelsFollowTheNamesTheirSamplersTheNaming) {
    HeadlessGpu gpu;
    const GpuSampler clamp = create_clamp_sampler(gpu.device());
    const GpuSampler repeat = create_repeat_sampler(gpu.device());
    const DummyTexture dummy = create_dummy_texture(gpu.device(), gpu.queue());
    GpuTexture image = gpu.create_texture(4, 4, WGPUTextureFormat_RGBA8Unorm);
    GpuTexture buffer = gpu.create_texture(4, 4, kFormat);
    NamedTargets targets;
    targets.emplace("qvx.jpg", GpuTextureView{wgpuTextureCreateView(image.get(), nullptr)});
    targets.emplace("glass", GpuTextureView{wgpuTextureCreateView(buffer.get(), nullptr)});
    const WGPUTextureView qvx = targets.at("qvx.jpg").get();
    const WGPUTextureView glass = targets.at("glass").get();
    const WGPUTextureView d = dummy.view.get();
    const WGPUSampler c = clamp.get();
    const WGPUSampler r = repeat.get();

    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        std::array<WGPUTextureView, 4> views;
        std::array<WGPUSampler, 4> samplers;
    };
    const Case cases[] = {
        {"image then unknown", {"qvx.jpg", "nothing"}, {qvx, d, d, d}, {r, r, c, c}},
        {"none", {}, {d, d, d, d}, {c, c, c, c}},
        {"six names", {"glass", "qvx.jpg", "x", "glass", "qvx.jpg", "qvx.jpg"},
         {glass, qvx, d, glass}, {r, r, r, r}},
        {"main and a case mismatch", {"main", "QVX.jpg"}, {d, d, d, d}, {r, r, c, c}},
        {"the same buffer twice", {"glass", "glass", ""}, {glass, glass, d, d}, {r, r, r, c}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const auto entries =
            pass_input_entries(each.inputs, targets, InputFallbacks{d, c, r});
        for (uint32_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(::testing::Message() << "channel " << k);
            EXPECT_EQ(entries[2 * k].binding, 2 * k);
            EXPECT_EQ(entries[2 * k].textureView, each.views[k]);
            EXPECT_EQ(entries[2 * k].sampler, nullptr);
            EXPECT_EQ(entries[2 * k + 1].binding, 2 * k + 1);
            EXPECT_EQ(entries[2 * k + 1].sampler, each.samplers[k]);
            EXPECT_EQ(entries[2 * k + 1].textureView, nullptr);
        }
    }
}

// The author's manual's complete example (docs/authoring.md), built in by the normal build from
// a copy of the demo's assets with the manual's shader and scene and a picture as card.jpg: the
// new files are in the store without a line of CMake naming them, and the one phase draws the
// picture on the left and the manual's ramp on the right, faded in from black.
TEST_F(RendererTest, TheManualsExampleIsBuiltInAndDrawsItsPhase) {
    AssetStore store;
    insert_authoring_example_assets(store);
    ASSERT_TRUE(store.read_text("assets/shaders/hello.wgsl").has_value());
    ASSERT_TRUE(store.read_bytes("assets/textures/card.jpg").has_value());
    const SceneConfig scene = load_scene(store);
    ASSERT_EQ(scene.phases.size(), 1u);
    auto renderer = KitRenderer(*gpu_, kFormat, RenderSize(30), store, scene);

    // card.jpg is tests/data/images/rgb.jpg: 16 x 8, left half (200, 40, 40), right half
    // (30, 90, 220). Stretched over the left half of the picture, its halves show at 1/8 and 3/8
    // of the width, decoded from sRGB bytes by the shader's pow 2.2.
    const auto shown = [](double linear, double fade) { return srgb_byte(linear * fade); };
    const auto picture_byte = [](int byte) { return std::pow(byte / 255.0, 2.2); };
    struct Case {
        float t;
        double fade;
        double ramp_red;  // fract(phase time / 4)
    };
    for (const Case& c : {Case{3.0f, 1.0, 0.75}, Case{0.25f, 0.5, 0.0625}}) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        const Picture picture = frame(*renderer, c.t);
        const uint32_t w = picture.width();
        const uint32_t y = picture.height() / 2;
        // A JPEG's colours are near the ones it was made from: allow 3 steps there.
        expect_texel(picture.at(w / 8, y), shown(picture_byte(200), c.fade),
                     shown(picture_byte(40), c.fade), shown(picture_byte(40), c.fade), 255, 3);
        expect_texel(picture.at(3 * w / 8, y), shown(picture_byte(30), c.fade),
                     shown(picture_byte(90), c.fade), shown(picture_byte(220), c.fade), 255, 3);
        expect_texel(picture.at(3 * w / 4, y), shown(c.ramp_red, c.fade), shown(0.2, c.fade),
                     shown(0.6, c.fade), 255);
    }
}

}  // namespace
