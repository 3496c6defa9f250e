// load_textures on lavapipe over a small asset folder: which names become entries (file-name
// keys, the byte-wise prefix, non-images and damaged images skipped, a duplicate file name, an
// existing entry replaced), and every mip level of every texture read back through the view the
// table holds, equal to the chain computed on the CPU, whether the images were decoded in place
// or prepared beforehand as at start-up; the same for the uploader with staging buffers of a few
// rows. A shader reads the levels with textureLoad, since the textures are not
// copy sources.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/gpu/render_pass.h"
#include "engine/textures/image_decode.h"
#include "engine/textures/load_textures.h"
#include "engine/textures/mip_chain.h"
#include "engine/textures/texture_upload.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/content_error.h"
#include "main/store/asset_store.h"
#include "engine/gpu/headless_gpu.h"

namespace {

namespace fs = std::filesystem;

// A single triangle from vertex indices 0, 1 and 2 lands on clip corners (-1,-1), (3,-1) and
// (-1,3), which covers the whole target. Each fragment then loads the texel at its own integer
// pixel position. In count mode it writes the level count divided by 255 into red, so an
// rgba8unorm target stores the count itself as one byte, up to 255. The Params struct is padded to
// four u32s, 16 bytes.
constexpr std::string_view kLevelReaderWgsl = R"(
struct Params { level: u32, count_only: u32, unused0: u32, unused1: u32 }
@group(0) @binding(0) var image: texture_2d<f32>;
@group(0) @binding(1) var<uniform> params: Params;

@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
    let corner = vec2f(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4f(corner * 2.0 - 1.0, 0.0, 1.0);
}

@fragment fn fs_main(@builtin(position) position: vec4f) -> @location(0) vec4f {
    if (params.count_only != 0u) {
        return vec4f(f32(textureNumLevels(image)) / 255.0, 0.0, 0.0, 1.0);
    }
    return textureLoad(image, vec2u(position.xy), params.level);
}
)";

// EXPECT_TRUE rather than ASSERT: a missing file is recorded as a failure, and the empty stream
// gives an empty vector.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, so assets can be placed at any depth under the temporary root.
void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path fixture(const std::string& name) {
    return fs::path(LUMOX_SOURCE_DIR) / "tests/data/images" / name;
}

// Gives an empty chain when the fixture does not decode; callers assert it is non-empty before
// comparing levels.
std::vector<RgbaImage> cpu_chain(const std::string& fixture_name) {
    std::optional<RgbaImage> image = decode_image(read_file(fixture(fixture_name)));
    EXPECT_TRUE(image.has_value()) << fixture_name;
    return image ? build_mip_chain(std::move(*image)) : std::vector<RgbaImage>{};
}

// Renders one mip level (or the level count) of a texture view into an rgba8unorm target, so
// the bytes come back exactly as stored.
class LevelReader {
public:
    // Builds the shader, layouts, pipeline and uniform buffer once, so every level read reuses
    // them and only the bind group and target change per call.
    explicit LevelReader(const HeadlessGpu& gpu) : gpu_(gpu) {
        WgslCompileResult compiled = gpu.compile_wgsl(kLevelReaderWgsl, "Level Reader");
        EXPECT_EQ(compiled.error, "");
        module_ = std::move(compiled.module);

        // The texture entry must match the shader's texture_2d<f32> (float samples, 2D view), and
        // the uniform entry must match `params`; a mismatch fails pipeline or bind group creation.
        WGPUBindGroupLayoutEntry entries[2]{};
        entries[0].binding = 0;
        entries[0].visibility = WGPUShaderStage_Fragment;
        entries[0].texture.sampleType = WGPUTextureSampleType_Float;
        entries[0].texture.viewDimension = WGPUTextureViewDimension_2D;
        entries[1].binding = 1;
        entries[1].visibility = WGPUShaderStage_Fragment;
        entries[1].buffer.type = WGPUBufferBindingType_Uniform;
        WGPUBindGroupLayoutDescriptor layout_descriptor{};
        layout_descriptor.label = wgpu_string("Level Reader Layout");
        layout_descriptor.entryCount = 2;
        layout_descriptor.entries = entries;
        layout_.reset(wgpuDeviceCreateBindGroupLayout(gpu.device(), &layout_descriptor));

        const WGPUBindGroupLayout groups[] = {layout_.get()};
        WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{};
        pipeline_layout_descriptor.label = wgpu_string("Level Reader Pipeline Layout");
        pipeline_layout_descriptor.bindGroupLayoutCount = 1;
        pipeline_layout_descriptor.bindGroupLayouts = groups;
        const GpuPipelineLayout pipeline_layout{
            wgpuDeviceCreatePipelineLayout(gpu.device(), &pipeline_layout_descriptor)};

        // The colour target is rgba8unorm with no blending, matching the target created in render,
        // so loaded bytes pass through unchanged.
        WGPUColorTargetState target{};
        target.format = WGPUTextureFormat_RGBA8Unorm;
        WGPUFragmentState fragment{};
        fragment.module = module_.get();
        fragment.entryPoint = wgpu_string("fs_main");
        fragment.targetCount = 1;
        fragment.targets = &target;
        WGPURenderPipelineDescriptor descriptor{};
        descriptor.label = wgpu_string("Level Reader Pipeline");
        descriptor.layout = pipeline_layout.get();
        descriptor.vertex.module = module_.get();
        descriptor.vertex.entryPoint = wgpu_string("vs_main");
        descriptor.fragment = &fragment;
        pipeline_.reset(wgpuDeviceCreateRenderPipeline(gpu.device(), &descriptor));

        // 16 bytes holds the four u32 fields of Params; CopyDst lets render rewrite it with a
        // queue write.
        WGPUBufferDescriptor buffer_descriptor{};
        buffer_descriptor.label = wgpu_string("Level Reader Params");
        buffer_descriptor.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
        buffer_descriptor.size = 16;
        params_.reset(wgpuDeviceCreateBuffer(gpu.device(), &buffer_descriptor));
    }

    // A 1 x 1 render in count mode; byte 0 is the red channel, which holds the level count.
    uint32_t level_count(WGPUTextureView view) const {
        return render(view, 1, 1, 0, true)[0];
    }

    // width and height must be that level's size: the target size decides which texels are loaded,
    // and the bytes become the RgbaImage compared against the CPU chain.
    RgbaImage level(WGPUTextureView view, uint32_t level, uint32_t width, uint32_t height) const {
        return RgbaImage{width, height, render(view, width, height, level, false)};
    }

private:
    // Writes the params, binds the view, draws into a fresh target and reads it back. The queue
    // write to the shared params buffer is ordered before the submit that follows it.
    std::vector<uint8_t> render(WGPUTextureView view, uint32_t width, uint32_t height,
                                uint32_t level, bool count_only) const {
        const uint32_t params[4] = {level, count_only ? 1u : 0u, 0, 0};
        wgpuQueueWriteBuffer(gpu_.queue(), params_.get(), 0, params, sizeof(params));

        WGPUBindGroupEntry entries[2]{};
        entries[0].binding = 0;
        entries[0].textureView = view;
        entries[1].binding = 1;
        entries[1].buffer = params_.get();
        WGPUBindGroupDescriptor group_descriptor{};
        group_descriptor.label = wgpu_string("Level Reader BG");
        group_descriptor.layout = layout_.get();
        group_descriptor.entryCount = 2;
        group_descriptor.entries = entries;
        // A new bind group on each call, since the view differs from call to call while the layout
        // and params buffer stay the same.
        const GpuBindGroup group{wgpuDeviceCreateBindGroup(gpu_.device(), &group_descriptor)};

        const GpuTexture target = gpu_.create_texture(width, height, WGPUTextureFormat_RGBA8Unorm);
        const GpuTextureView target_view{wgpuTextureCreateView(target.get(), nullptr)};
        GpuCommandEncoder encoder{wgpuDeviceCreateCommandEncoder(gpu_.device(), nullptr)};
        {
            // The block ends the pass object's life before the encoder is submitted.
            const GpuRenderPassEncoder pass =
                begin_cleared_pass(encoder.get(), target_view.get(), "Level Reader Pass");
            wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline_.get());
            wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
            // Three vertices, the one covering triangle from vs_main.
            wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
            wgpuRenderPassEncoderEnd(pass.get());
        }
        gpu_.submit(std::move(encoder));
        return gpu_.read_texture(target.get());
    }

    // Held by reference: a LevelReader must not outlive the HeadlessGpu it was built on.
    const HeadlessGpu& gpu_;
    GpuShaderModule module_;
    GpuBindGroupLayout layout_;
    GpuRenderPipeline pipeline_;
    GpuBuffer params_;
};

class LoadTexturesTest : public testing::Test {
protected:
    // The folder name carries the process id so test processes running at once do not share it. It
    // is removed before use, to drop leftovers, and again in TearDown.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("lumox_textures_" + std::to_string(getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Copies a fixture's bytes under the asset path the store will see.
    void place(const std::string& asset_name, const std::string& fixture_name) {
        write_file(root_ / asset_name, read_file(fixture(fixture_name)));
    }

    // Creates a 1 x 1 view used only as a pre-existing table entry, whose handle is later compared
    // to tell whether the load replaced it.
    GpuTextureView one_pixel_view(std::string_view label) const {
        const GpuTexture texture = gpu_.create_texture(1, 1, WGPUTextureFormat_RGBA8Unorm,
                                                       WGPUTextureUsage_TextureBinding, label);
        return GpuTextureView{wgpuTextureCreateView(texture.get(), nullptr)};
    }

    HeadlessGpu gpu_;
    fs::path root_;
};

// How load_either_way loads the images.
enum class LoadWay {
    in_place,
    prepared,  // start-up's way, whose workers run before the device is asked for anything
    kept,      // the images kept from a first load, taken again (a new device after a lost one)
};

// The fallback covers values outside the three enumerators.
const char* name_of(LoadWay way) {
    switch (way) {
        case LoadWay::in_place: return "decoded in place";
        case LoadWay::prepared: return "prepared beforehand";
        case LoadWay::kept: return "kept from a first load";
    }
    return "?";
}

// Loads the store's images into `named_targets` the way `way` says.
void load_either_way(LoadWay way, const AssetStore& store, const HeadlessGpu& gpu,
                     NamedTargets& named_targets) {
    if (way == LoadWay::in_place) {
        load_textures(store, gpu.device(), gpu.queue(), named_targets);
        return;
    }
    // The prepared and kept ways both load through one PreparedTextures built from the store.
    PreparedTextures prepared(store);
    // Kept: a first load into a throwaway table, then a second load from the same prepared set
    // must still give every texture whole.
    if (way == LoadWay::kept) {
        prepared.keep_images();
        NamedTargets first;
        load_textures(prepared, gpu.device(), gpu.queue(), first);
    }
    load_textures(prepared, gpu.device(), gpu.queue(), named_targets);
}

TEST_F(LoadTexturesTest, EntersEveryDecodableImageUnderItsFileNameWithItsWholeMipChain) {
    // The largest side is 37, so floor(log2 37) + 1 = 6 levels; the chain size is checked at the
    // end of the test.
    place("assets/textures/noise.png", "noise.png");  // 37 x 23: six levels
    place("assets/textures/rgb.jpg", "rgb.jpg");
    place("assets/textures/grey.png", "grey.png");
    place("assets/textures/deeper/rgba.png", "rgba.png");
    // "assets/textures2/..." starts with the bytes of "assets/textures", so it is entered even
    // though it is a sibling folder.
    place("assets/textures2/extra.png", "rgb.png");    // the prefix is compared byte-wise
    place("assets/other/outside.png", "rgb.png");      // not under the prefix
    // A text file and a PNG cut short by 20 bytes sit under the prefix; both must be skipped
    // without an entry or output.
    write_file(root_ / "assets/textures/notes.txt", {'h', 'i', '\n'});
    const std::vector<uint8_t> png = read_file(fixture("rgb.png"));
    write_file(root_ / "assets/textures/broken.png", {png.begin(), png.end() - 20});
    const AssetStore store = AssetStore::from_directory(root_);

    // Maps each expected key to the fixture its bytes came from; "kept" is not loaded, so it is
    // absent here.
    const std::map<std::string, std::string> sources = {
        {"noise.png", "noise.png"}, {"rgb.jpg", "rgb.jpg"},   {"grey.png", "grey.png"},
        {"rgba.png", "rgba.png"},   {"extra.png", "rgb.png"},
    };
    const LevelReader reader(gpu_);
    // Each way starts from a fresh table holding a stale "noise.png" and an unrelated "kept"
    // entry.
    for (const LoadWay way : {LoadWay::in_place, LoadWay::prepared, LoadWay::kept}) {
        SCOPED_TRACE(name_of(way));
        NamedTargets named_targets;
        named_targets.emplace("noise.png", one_pixel_view("Stale Noise"));
        named_targets.emplace("kept", one_pixel_view("Kept"));
        const WGPUTextureView stale = named_targets.at("noise.png").get();
        const WGPUTextureView kept = named_targets.at("kept").get();

        // Skipping non-images and damaged files must print nothing on either stream.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        load_either_way(way, store, gpu_, named_targets);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        std::set<std::string> keys;
        for (const auto& entry : named_targets) keys.insert(entry.first);
        // Five loaded images plus "kept": notes.txt, broken.png and the file outside the prefix
        // add no keys.
        EXPECT_EQ(keys, (std::set<std::string>{"extra.png", "grey.png", "kept", "noise.png",
                                               "rgb.jpg", "rgba.png"}));
        // The stale noise entry is replaced by a new view, while the entry the store has no file
        // for keeps its handle.
        EXPECT_NE(named_targets.at("noise.png").get(), stale);
        EXPECT_EQ(named_targets.at("kept").get(), kept);

        for (const auto& [key, fixture_name] : sources) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(named_targets.contains(key));
            const WGPUTextureView view = named_targets.at(key).get();
            const std::vector<RgbaImage> expected = cpu_chain(fixture_name);
            ASSERT_FALSE(expected.empty());
            // The count is checked first, so the loop below reads only levels the texture has.
            ASSERT_EQ(reader.level_count(view), expected.size());
            for (uint32_t level = 0; level < expected.size(); ++level) {
                SCOPED_TRACE(testing::Message() << "level " << level);
                const RgbaImage& want = expected[level];
                EXPECT_EQ(reader.level(view, level, want.width, want.height), want);
            }
        }
    }
    // Confirms the noise fixture gives a six-level chain, so the comparison above covers a deep
    // chain.
    EXPECT_EQ(cpu_chain("noise.png").size(), 6u);
}

// Which of two same-named files wins is left open: the entry must match either one whole, count
// and base level.
TEST_F(LoadTexturesTest, TwoImagesWithOneFileNameLeaveOneEntryHoldingEitherOfThem) {
    place("assets/textures/a/same.png", "rgb.png");
    place("assets/textures/b/same.png", "rgba.png");
    NamedTargets named_targets;
    load_textures(AssetStore::from_directory(root_), gpu_.device(), gpu_.queue(), named_targets);

    ASSERT_EQ(named_targets.size(), 1u);
    ASSERT_TRUE(named_targets.contains("same.png"));
    const LevelReader reader(gpu_);
    const WGPUTextureView view = named_targets.at("same.png").get();
    const RgbaImage rgb = cpu_chain("rgb.png")[0];
    const RgbaImage rgba = cpu_chain("rgba.png")[0];
    const uint32_t levels = reader.level_count(view);
    // If the level count or base level differs from rgb.png, the entry must be rgba.png exactly.
    if (levels == mip_level_count(rgb.width, rgb.height) &&
        reader.level(view, 0, rgb.width, rgb.height) == rgb) {
        SUCCEED();
    } else {
        EXPECT_EQ(levels, mip_level_count(rgba.width, rgba.height));
        EXPECT_EQ(reader.level(view, 0, rgba.width, rgba.height), rgba);
    }
}

// A small staging buffer: refilled once the GPU has read it, several levels in it at once, a level
// larger than it (it grows), rows padded or already on the copy boundary, and one uploader
// serving several textures.
TEST_F(LoadTexturesTest, AnUploaderWithASmallStagingBufferUploadsEveryLevelExactly) {
    struct Case {
        const char* what;
        std::uint64_t staging_bytes;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    };
    // Rows of 37 texels are 148 bytes, off the 256-byte copy row alignment, so they need padding;
    // 128 and 64 texels give 512 and 256 bytes. A 200 x 70 level is 800 bytes a row, 56000 in all,
    // far past 2048.
    const std::vector<Case> cases = {
        {"padded rows, the buffer refilled", 8192, {{37, 23}, {64, 9}, {5, 3}}},
        {"rows on the boundary, whole chains in the buffer", 65536, {{128, 40}, {64, 9}}},
        {"levels larger than the buffer", 2048, {{200, 70}, {37, 23}}},
    };
    const LevelReader reader(gpu_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new uploader per case, so each case's staging size is the one in force.
        TextureUploader uploader(gpu_.device(), gpu_.queue(), c.staging_bytes);
        std::vector<std::vector<RgbaImage>> chains;
        std::vector<GpuTextureView> views;
        for (const auto& [width, height] : c.sizes) {
            RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
            for (size_t i = 0; i < image.pixels.size(); ++i) {
                // Fills each byte from its index so neighbouring bytes and rows differ; a row or
                // level copied to the wrong place changes the read-back bytes.
                image.pixels[i] = static_cast<uint8_t>((i * 131 + i / 997) % 251);
            }
            chains.push_back(build_mip_chain(std::move(image)));
            // Every image of a case is uploaded before any is read, so one uploader and its
            // staging buffer serve several textures in turn.
            views.push_back(uploader.upload("Small Staging", chains.back()));
        }
        for (size_t i = 0; i < chains.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "image " << i);
            ASSERT_EQ(reader.level_count(views[i].get()), chains[i].size());
            for (uint32_t level = 0; level < chains[i].size(); ++level) {
                SCOPED_TRACE(testing::Message() << "level " << level);
                const RgbaImage& want = chains[i][level];
                EXPECT_EQ(reader.level(views[i].get(), level, want.width, want.height), want);
            }
        }
    }
}

// Start-up prepares the images before the device exists, but a bad name is still reported by
// load_textures, where a load without a prepared set reports it.
TEST(LoadTexturesNames, ANameEndingInDotDotIsAContentErrorOfTheLoadItself) {
    const HeadlessGpu gpu;
    AssetStore store;
    // An asset path whose last component is ".." has no file name to use as a key.
    store.insert("assets/textures/deeper/..", {});
    for (const bool prepared_first : {false, true}) {
        SCOPED_TRACE(prepared_first ? "prepared beforehand" : "decoded in place");
        std::optional<PreparedTextures> prepared;
        // Preparing happens outside the try block, so a throw there fails the test: the error must
        // come from load_textures in both ways.
        if (prepared_first) prepared.emplace(store);
        NamedTargets named_targets;
        try {
            if (prepared) {
                load_textures(*prepared, gpu.device(), gpu.queue(), named_targets);
            } else {
                load_textures(store, gpu.device(), gpu.queue(), named_targets);
            }
            // Reached only if the load returned normally; an exception of any other type also
            // escapes and fails the test.
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& error) {
            // The message must name the full asset path and the reason exactly.
            EXPECT_STREQ(error.what(),
                         "Texture asset \"assets/textures/deeper/..\" does not end in a file name");
        }
    }
}

}  // namespace
