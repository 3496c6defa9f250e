// Authoring reloads on lavapipe: a renderer rebuilt on the same kit inside the error scopes reports
// a shader that does not compile (with its file, through its includes, and line:column) and any
// problem with the content (fonts, texture names, overlays, includes) instead of ending the
// program, builds normally otherwise, shares the buffer targets by id so their contents survive
// the reload, and takes from the kit's cache exactly what is made of unchanged content (a pass
// whose shader only includes a changed file is made anew), never what a failed build made.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/gpu/headless_gpu.h"
#include "engine/render/render_kit.h"
#include "engine/render/renderer_rebuild.h"
#include "main/base/content_error.h"
#include "main/store/asset_store.h"
#include "support/packed_assets.h"
#include "support/test_files.h"

namespace {

constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

constexpr const char* kRed = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 0.0, 0.0, 1.0); }
)";
// The error is on line 3, column 37.
constexpr const char* kBroken = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> {
    return vec4<f32>(1.0, 0.0, 0.0, nonsense);
}
)";

constexpr const char* kGreen = R"(
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(0.0, 1.0, 0.0, 1.0); }
)";

class Assets {
public:
    Assets() {
        for (const char* name : {"assets/square.otf", "assets/pixelary.ttf"}) {
            add(name, fixture_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / name));
        }
        packed_.add_text("assets/shaders/red.wgsl", kRed);
        packed_.add_text("assets/shaders/broken.wgsl", kBroken);
    }
    const AssetStore& store() const { return packed_.store(); }
    void add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        packed_.add(name, bytes);
    }
    void add_text(const std::string& name, std::string_view text) { packed_.add_text(name, text); }
    void add_line_runs(const std::string& name, std::span<const ShaderLineRun> runs) {
        packed_.add_line_runs(name, runs);
    }
    // The bytes of an image fixture, as a texture asset would hold them.
    void add_image(const std::string& name, const char* fixture) {
        add(name, fixture_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / "tests/data/images" /
                                fixture));
    }

private:
    PackedAssets packed_;
};

// A kit at the tests' render size: 63 x 27.
RenderKit make_kit(const HeadlessGpu& gpu) {
    return RenderKit(RenderDesc{gpu.device(), gpu.queue(), kFormat, RenderSize(27)});
}

RebuiltShow rebuild(const HeadlessGpu& gpu, RenderKit& kit, const Assets& assets,
                        const SceneConfig& scene) {
    return rebuild_show(gpu.instance(), kit, assets.store(), scene);
}

// The centre texel of a frame at t = 1 s, as (blue, green, red, alpha).
std::array<std::uint8_t, 4> centre_of_frame(const HeadlessGpu& gpu, Renderer& renderer) {
    const GpuTexture target = gpu.create_texture(63, 27, kFormat);
    const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
    GpuCommandEncoder encoder = gpu.create_encoder("Test Frame");
    renderer.encode_frame(encoder.get(), 1.0f, {view.get(), 63, 27});
    gpu.submit(std::move(encoder));
    const std::vector<std::uint8_t> texels = gpu.read_texture(target.get());
    const std::size_t at = (13 * 63 + 31) * 4;
    return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
}

SceneConfig scene_of(const std::string& shader, const std::string& buffer_id) {
    SceneConfig scene;
    PhaseDef phase;
    phase.duration = 10.0f;
    phase.passes.push_back(PassDef{"buffer", buffer_id, "red.wgsl", {}});
    phase.passes.push_back(PassDef{"image", "", shader, {buffer_id}});
    scene.phases.push_back(phase);
    return scene;
}

TEST(RendererRebuild, ReportsABrokenShaderWithItsFileAndLine) {
    const HeadlessGpu gpu;
    RenderKit kit = make_kit(gpu);
    const Assets assets;
    const SceneConfig scene = scene_of("broken.wgsl", "buf");
    const RebuiltShow rebuilt = rebuild(gpu, kit, assets, scene);
    EXPECT_EQ(rebuilt.show, nullptr);
    EXPECT_NE(rebuilt.error.find("assets/shaders/broken.wgsl:3:37 error: "), std::string::npos)
        << rebuilt.error;
    // The device is still usable, and nothing leaked out of the scopes.
    EXPECT_EQ(gpu.validation_error_of([] {}), "");
}

// The start-up's and the export's build ends the program with the message it throws: the GPU's
// own text, with each WGSL place named by the file and line that hold it, whether the shader's
// includes are expanded when it is read (--assets) or were expanded by the packer, which recorded
// where each line came from (the compiled-in store).
TEST(RendererRebuild, AStartUpBuildNamesTheFileAndLineOfAShaderError) {
    // kBroken's error, line 3 column 37, lands on line 5 of the expanded text.
    static constexpr ShaderLineRun kPackedRuns[] = {{"assets/shaders/top.wgsl", 1, 2},
                                                    {"assets/shaders/include/bad.wgsl", 1, 4}};
    struct Case {
        const char* what;
        std::function<void(Assets&)> add;
        const char* place;
    };
    const Case cases[] = {
        {"includes expanded when read",
         [](Assets& a) {
             a.add_text("assets/shaders/include/bad.wgsl", kBroken);
             a.add_text("assets/shaders/top.wgsl",
                        "// top\n// two\n#include \"include/bad.wgsl\"\n");
         },
         "assets/shaders/include/bad.wgsl:3:37 error: "},
        {"includes expanded by the packer",
         [](Assets& a) {
             a.add_text("assets/shaders/top.wgsl", std::string("// top\n// two\n") + kBroken);
             a.add_line_runs("assets/shaders/top.wgsl", kPackedRuns);
         },
         "assets/shaders/include/bad.wgsl:3:37 error: "},
        {"no includes", [](Assets& a) { a.add_text("assets/shaders/top.wgsl", kBroken); },
         "assets/shaders/top.wgsl:3:37 error: "},
        {"a built-in pass's file", [](Assets& a) { a.add_text("assets/offscreen.wgsl", kBroken); },
         "assets/offscreen.wgsl:3:37 error: "},
    };
    const HeadlessGpu gpu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assets assets;
        assets.add_text("assets/shaders/top.wgsl", kRed);
        c.add(assets);
        const SceneConfig scene = scene_of("top.wgsl", "buf");
        RenderKit kit = make_kit(gpu);
        try {
            build_show(gpu.instance(), kit, assets.store(), scene, {});
            ADD_FAILURE() << "built";
        } catch (const ContentError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with("WebGPU validation error: ")) << message;
            EXPECT_NE(message.find(c.place), std::string::npos) << message;
        }
        EXPECT_EQ(gpu.validation_error_of([] {}), "");
    }
}

TEST(RendererRebuild, KeepsBufferTargetsWhoseIdsStay) {
    const HeadlessGpu gpu;
    RenderKit kit = make_kit(gpu);
    const Assets assets;
    const SceneConfig first_scene = scene_of("red.wgsl", "buf");
    const RebuiltShow first = rebuild(gpu, kit, assets, first_scene);
    ASSERT_NE(first.show, nullptr) << first.error;

    const SceneConfig same_ids = scene_of("red.wgsl", "buf");
    const RebuiltShow second = rebuild(gpu, kit, assets, same_ids);
    ASSERT_NE(second.show, nullptr) << second.error;
    EXPECT_EQ(second.show->renderer().target_view("buf"), first.show->renderer().target_view("buf"));

    const SceneConfig renamed = scene_of("red.wgsl", "other");
    const RebuiltShow third = rebuild(gpu, kit, assets, renamed);
    ASSERT_NE(third.show, nullptr) << third.error;
    EXPECT_NE(third.show->renderer().target_view("other"), first.show->renderer().target_view("buf"));
    EXPECT_NE(third.show->renderer().target_view("other"), third.show->renderer().target_view("main"));
}

TEST(RendererRebuild, ReportsContentProblemsAsMessages) {
    struct Case {
        const char* what;
        std::function<void(Assets&, SceneConfig&)> change;
        std::vector<std::string> expected;  // parts of the message
    };
    const std::vector<std::uint8_t> garbage(64, 0x5a);
    // Breaks a shader on line 2, column 5.
    const std::string broken_builtin = "\n    nonsense;\n";
    const std::vector<Case> cases = {
        {"a damaged font",
         [&](Assets& a, SceneConfig&) { a.add("assets/square.otf", garbage); },
         {"Font file assets/square.otf is not a valid font: "}},
        {"a texture name without a file name",
         [](Assets& a, SceneConfig&) { a.add_image("assets/textures/deeper/..", "rgb.png"); },
         {"Texture asset \"assets/textures/deeper/..\" does not end in a file name"}},
        {"a broken offscreen.wgsl",
         [&](Assets& a, SceneConfig&) { a.add_text("assets/offscreen.wgsl", broken_builtin); },
         {"assets/offscreen.wgsl:2:5"}},
        {"an offscreen.wgsl without its entry point",
         [&](Assets& a, SceneConfig&) { a.add_text("assets/offscreen.wgsl", kRed); },
         {"assets/offscreen.wgsl"}},
        {"a broken blitter.wgsl",
         [&](Assets& a, SceneConfig&) { a.add_text("assets/blitter.wgsl", broken_builtin); },
         {"assets/blitter.wgsl:2:5"}},
        // The error is on line 5 of the expanded text, line 3 of the included file.
        {"an error in an included file",
         [](Assets& a, SceneConfig& scene) {
             a.add_text("assets/shaders/include/bad.wgsl", kBroken);
             a.add_text("assets/shaders/top.wgsl", "// top\n// two\n#include \"include/bad.wgsl\"\n");
             scene.phases[0].passes[1].shader = "top.wgsl";
         },
         {"assets/shaders/include/bad.wgsl:3:37 error: "}},
        {"a missing include",
         [](Assets& a, SceneConfig& scene) {
             a.add_text("assets/shaders/top.wgsl", "\n  #include \"gone.wgsl\"\n");
             scene.phases[0].passes[1].shader = "top.wgsl";
         },
         {"assets/shaders/top.wgsl:2: #include \"gone.wgsl\": no such file"}},
        {"an include cycle",
         [](Assets& a, SceneConfig& scene) {
             a.add_text("assets/shaders/top.wgsl", "#include \"back.wgsl\"\n");
             a.add_text("assets/shaders/back.wgsl", "#include \"top.wgsl\"\n");
             scene.phases[0].passes[1].shader = "top.wgsl";
         },
         {"assets/shaders/back.wgsl:1: #include \"top.wgsl\" is a cycle"}},
        {"an overlay too large to rasterise",
         [](Assets&, SceneConfig& scene) {
             TextOverlayDef overlay;
             overlay.text = "big";
             overlay.end = 5.0f;
             overlay.size = 1e30f;
             overlay.color = {1.0f, 1.0f, 1.0f, 1.0f};
             scene.text_overlays.push_back(overlay);
         },
         {"Text renderer: a pixel scale of ", " is too large"}},
    };
    const HeadlessGpu gpu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assets assets;
        SceneConfig scene = scene_of("red.wgsl", "buf");
        c.change(assets, scene);
        RenderKit kit = make_kit(gpu);
        const RebuiltShow rebuilt = rebuild(gpu, kit, assets, scene);
        EXPECT_EQ(rebuilt.show, nullptr);
        for (const std::string& part : c.expected) {
            EXPECT_NE(rebuilt.error.find(part), std::string::npos) << rebuilt.error;
        }
        // The device is still usable, and nothing leaked out of the scopes.
        EXPECT_EQ(gpu.validation_error_of([] {}), "");
    }
}

// Two passes with their own shaders, one image each way: what a reload may keep apart.
SceneConfig two_pass_scene() {
    SceneConfig scene;
    PhaseDef phase;
    phase.duration = 10.0f;
    phase.passes.push_back(PassDef{"buffer", "buf", "red.wgsl", {"a.png"}});
    phase.passes.push_back(PassDef{"image", "", "green.wgsl", {"buf", "b.png"}});
    scene.phases.push_back(phase);
    return scene;
}

// The assets of two_pass_scene as first saved; green.wgsl is all in a file it includes.
void add_two_pass_assets(Assets& assets) {
    assets.add_text("assets/shaders/green.wgsl", "#include \"include/green.wgsl\"\n");
    assets.add_text("assets/shaders/include/green.wgsl", kGreen);
    assets.add_image("assets/textures/a.png", "rgb.png");
    assets.add_image("assets/textures/b.png", "grey.png");
}

// The cache entry of a pass's pipeline. (Dawn itself hands out one pipeline object for equal
// descriptors, so the WebGPU handles alone cannot tell a pipeline made again from a kept one.)
const CachedPipeline* pipeline_of(const Renderer& renderer, std::size_t pass) {
    return renderer.phases()[0].passes.at(pass).pipeline.get();
}

TEST(RendererRebuild, TakesFromTheCacheWhatIsMadeOfUnchangedContent) {
    const HeadlessGpu gpu;
    RenderKit kit = make_kit(gpu);
    const SceneConfig scene = two_pass_scene();
    Assets first_assets;
    add_two_pass_assets(first_assets);
    const RebuiltShow first = rebuild(gpu, kit, first_assets, scene);
    ASSERT_NE(first.show, nullptr) << first.error;
    const Renderer& before = first.show->renderer();

    struct Case {
        const char* what;
        std::function<void(Assets&)> change;
        bool red_kept, green_kept, a_kept, b_kept, text_kept;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Assets&) {}, true, true, true, true, true},
        {"one shader's text",
         [](Assets& a) { a.add_text("assets/shaders/green.wgsl", std::string(kGreen) + "//\n"); },
         true, false, true, true, true},
        {"only a file one shader includes",
         [](Assets& a) {
             a.add_text("assets/shaders/include/green.wgsl", std::string(kGreen) + "//\n");
         },
         true, false, true, true, true},
        {"one image's bytes", [](Assets& a) { a.add_image("assets/textures/a.png", "rgba.png"); },
         true, true, false, true, true},
        {"a font's bytes",
         [](Assets& a) {
             a.add("assets/pixelary.ttf",
                   fixture_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / "assets/square.otf"));
         },
         true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assets assets;
        add_two_pass_assets(assets);
        c.change(assets);
        const RebuiltShow rebuilt = rebuild(gpu, kit, assets, scene);
        ASSERT_NE(rebuilt.show, nullptr) << rebuilt.error;
        const Renderer& after = rebuilt.show->renderer();
        EXPECT_EQ(pipeline_of(after, 0) == pipeline_of(before, 0), c.red_kept);
        EXPECT_EQ(pipeline_of(after, 1) == pipeline_of(before, 1), c.green_kept);
        EXPECT_EQ(after.target_view("a.png") == before.target_view("a.png"), c.a_kept);
        EXPECT_EQ(after.target_view("b.png") == before.target_view("b.png"), c.b_kept);
        EXPECT_EQ(&after.text_renderer() == &before.text_renderer(), c.text_kept);
        // Bind groups always follow the new tables: the buffer is the pass's own.
        EXPECT_NE(after.phases()[0].passes[1].bind_group.get(),
                  before.phases()[0].passes[1].bind_group.get());
    }

    // Tracks and tempo are read by every frame, not built into anything: a scene that changes
    // only them keeps every pipeline.
    SceneConfig retimed = scene;
    retimed.bpm = 96.0f;
    retimed.beat_offset = 0.5f;
    retimed.tracks = {TrackDef{"swell", {{0.0f, 0.0f}, {4.0f, 1.0f}}}};
    const RebuiltShow retimed_renderer = rebuild(gpu, kit, first_assets, retimed);
    ASSERT_NE(retimed_renderer.show, nullptr) << retimed_renderer.error;
    EXPECT_EQ(pipeline_of(retimed_renderer.show->renderer(), 0), pipeline_of(before, 0));
    EXPECT_EQ(pipeline_of(retimed_renderer.show->renderer(), 1), pipeline_of(before, 1));

    // Forgetting the content (R) makes every pipeline, image and the text renderer anew from the
    // files; the buffer keeps its picture.
    kit.cache().forget_content();
    const RebuiltShow anew = rebuild(gpu, kit, first_assets, scene);
    ASSERT_NE(anew.show, nullptr) << anew.error;
    EXPECT_NE(pipeline_of(anew.show->renderer(), 0), pipeline_of(before, 0));
    EXPECT_NE(anew.show->renderer().target_view("a.png"), before.target_view("a.png"));
    EXPECT_NE(&anew.show->renderer().text_renderer(), &before.text_renderer());
    EXPECT_EQ(anew.show->renderer().target_view("buf"), before.target_view("buf"));
}

TEST(RendererRebuild, RefusesAChangedImageThatDoesNotDecodeUntilItIsMended) {
    const HeadlessGpu gpu;
    RenderKit kit = make_kit(gpu);
    const SceneConfig scene = two_pass_scene();
    Assets assets;
    add_two_pass_assets(assets);
    const RebuiltShow first = rebuild(gpu, kit, assets, scene);
    ASSERT_NE(first.show, nullptr) << first.error;

    // A saved image that does not decode is refused rather than turned into the black dummy, at
    // every reload while the file stays so.
    assets.add("assets/textures/a.png", std::vector<std::uint8_t>(64, 0x5a));
    for (int reload = 0; reload < 2; ++reload) {
        const RebuiltShow refused = rebuild(gpu, kit, assets, scene);
        EXPECT_EQ(refused.show, nullptr);
        EXPECT_EQ(refused.error,
                  "Texture asset \"assets/textures/a.png\" is not an image that can be decoded");
    }
    // Mended to what it was, it is the picture the cache holds, not decoded again.
    assets.add_image("assets/textures/a.png", "rgb.png");
    const RebuiltShow mended = rebuild(gpu, kit, assets, scene);
    ASSERT_NE(mended.show, nullptr) << mended.error;
    EXPECT_EQ(mended.show->renderer().target_view("a.png"), first.show->renderer().target_view("a.png"));
}

TEST(RendererRebuild, AShaderOnlyReloadShowsTheNewShaderAndNothingElseChanges) {
    const HeadlessGpu gpu;
    RenderKit kit = make_kit(gpu);
    Assets assets;
    assets.add_text("assets/shaders/green.wgsl", kGreen);
    const SceneConfig scene = scene_of("green.wgsl", "buf");
    const RebuiltShow first = rebuild(gpu, kit, assets, scene);
    ASSERT_NE(first.show, nullptr) << first.error;
    EXPECT_EQ(centre_of_frame(gpu, first.show->renderer())[1], 255);

    assets.add_text("assets/shaders/green.wgsl", kRed);
    const RebuiltShow second = rebuild(gpu, kit, assets, scene);
    ASSERT_NE(second.show, nullptr) << second.error;
    const std::array<std::uint8_t, 4> seen = centre_of_frame(gpu, second.show->renderer());
    EXPECT_EQ(seen[2], 255);
    EXPECT_EQ(seen[1], 0);
    // The earlier renderer is untouched and still draws its own picture.
    EXPECT_EQ(centre_of_frame(gpu, first.show->renderer())[1], 255);

    // A broken edit leaves the last good renderer as the one to draw with, and the broken
    // pipeline is not kept: the same broken text is reported again at the next reload.
    assets.add_text("assets/shaders/green.wgsl", kBroken);
    for (int reload = 0; reload < 2; ++reload) {
        const RebuiltShow broken = rebuild(gpu, kit, assets, scene);
        EXPECT_EQ(broken.show, nullptr);
        EXPECT_NE(broken.error.find("green.wgsl"), std::string::npos) << broken.error;
    }
    EXPECT_EQ(centre_of_frame(gpu, second.show->renderer())[2], 255);
}

TEST(RendererRebuild, NamesTheBuiltInShaderFilesInPlaces) {
    struct Case {
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {"WebGPU validation error: Error while parsing WGSL: :3:38 error: x\n - While calling "
         "[Device].CreateShaderModule([ShaderModuleDescriptor \"\"VS\"\"]).",
         "WebGPU validation error: Error while parsing WGSL: assets/offscreen.wgsl:3:38 error: "
         "x\n - While calling [Device].CreateShaderModule([ShaderModuleDescriptor \"\"VS\"\"])."},
        {"Error: :12:1 error: y\n:12:1 note\n[ShaderModuleDescriptor \"Copy Shader\"]",
         "Error: assets/blitter.wgsl:12:1 error: y\nassets/blitter.wgsl:12:1 note\n"
         "[ShaderModuleDescriptor \"Copy Shader\"]"},
        {"Entry point \"vs_main\" doesn't exist in [ShaderModule \"VS\"]",
         "assets/offscreen.wgsl: Entry point \"vs_main\" doesn't exist in [ShaderModule \"VS\"]"},
        {"a :3:4 place in [ShaderModuleDescriptor \"\"broken.wgsl\"\"]",
         "a :3:4 place in [ShaderModuleDescriptor \"\"broken.wgsl\"\"]"},
        {"[ShaderModule \"NVS\"] at :3:4", "[ShaderModule \"NVS\"] at :3:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(name_builtin_shader_files(c.message), c.expected);
    }
}

}  // namespace
