// The build's own packing of an asset folder, run as a real CMake build of a copy
// (tests/asset_build): every file of the kinds the store serves is found without naming it,
// a file added later is found by the next build, and a scene that names a file nobody added
// fails the build at the scene's line.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::string scene_naming(const std::string& shader, const std::string& input) {
    return "music: assets/m.mp3\npost_processing: []\ntext_overlays: []\nphases:\n"
           "  - name: a\n    start: 0\n    duration: 1\n    fade_in: 0\n    fade_out: 0\n"
           "    passes:\n      - {type: image, shader: " +
           shader + ", inputs: [" + input + "]}\n";
}

class AssetBuild : public ::testing::Test {
protected:
    void SetUp() override {
        write("assets/scene.yml", scene_naming("a.wgsl", "a.jpg"));
        write("assets/m.mp3", "not really music");
        write("assets/shaders/a.wgsl", "#include \"include/u.wgsl\"\nA\n");
        write("assets/shaders/include/u.wgsl", "U\n");
        write("assets/textures/a.jpg", "picture");
        write("assets/notes.txt", "not an asset kind");
        write("assets/shaders/.a.wgsl.swp", "an editor's");
        const ProcessResult configured =
            cmake({"-S", LUMOX_SOURCE_DIR "/tests/asset_build", "-B", build_dir(), "-G", "Ninja",
                   "-DLUMOX_SOURCE_DIR=" LUMOX_SOURCE_DIR, "-DASSETS_ROOT=" + tree_.path().string(),
                   "-DPACKER=" LUMOX_BINARY_DIR "/asset_packer",
                   "-DLUMOX_ASSET_KEY=" LUMOX_ASSET_KEY_HEX});
        ASSERT_EQ(configured.exit_code, 0) << configured.out << configured.err;
    }

    void write(const std::string& name, const std::string& text) {
        write_text_file(tree_.path() / name, text);
    }
    std::string build_dir() const { return (tree_.path() / "build").string(); }
    static ProcessResult cmake(const std::vector<std::string>& args) {
        ProcessOptions options;
        options.timeout_seconds = 240.0;
        return run_process("/usr/bin/env", [&] {
            std::vector<std::string> all = {"cmake"};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        }(), options);
    }
    ProcessResult build() const { return cmake({"--build", build_dir()}); }
    // The inserts the generated code makes, in order, as asset names.
    std::vector<std::string> packed() const {
        const std::string code = fixture_text(tree_.path() / "build/generated/blobs/blobs.cpp");
        std::vector<std::string> names;
        const std::string call = "store.insert(\"";
        for (std::size_t at = code.find(call); at != std::string::npos;
             at = code.find(call, at + 1)) {
            const std::size_t begin = at + call.size();
            names.push_back(code.substr(begin, code.find('"', begin) - begin));
        }
        return names;
    }

    TempFolder tree_;
};

TEST_F(AssetBuild, PacksWhatIsThereAndWhatIsAddedLater) {
    const ProcessResult first = build();
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    // A name of the demo's own set (the scene) keeps its place first; the rest follow by name.
    EXPECT_EQ(packed(), (std::vector<std::string>{"assets/scene.yml", "assets/m.mp3",
                                                  "assets/shaders/a.wgsl",
                                                  "assets/textures/a.jpg"}));

    // No configure step in between: the build itself notices the new files.
    write("assets/shaders/deep/b.wgsl", "B\n");
    write("assets/textures/b.PNG", "another picture");
    write("assets/scene.yml", scene_naming("deep/b.wgsl", "b.PNG"));
    const ProcessResult second = build();
    ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
    EXPECT_EQ(packed(), (std::vector<std::string>{
                            "assets/scene.yml", "assets/m.mp3", "assets/shaders/a.wgsl",
                            "assets/shaders/deep/b.wgsl", "assets/textures/a.jpg",
                            "assets/textures/b.PNG"}));
}

TEST_F(AssetBuild, ASceneNamingAMissingFileFailsTheBuildAtItsLine) {
    struct Case {
        std::string shader;
        std::string input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"gone.wgsl", "a.jpg",
         "assets/scene.yml:11:31: shader \"gone.wgsl\" has no file assets/shaders/gone.wgsl"},
        // The include folder is shared code, never a pass shader of its own.
        {"include/u.wgsl", "a.jpg",
         "assets/scene.yml:11:31: shader \"include/u.wgsl\" has no file "
         "assets/shaders/include/u.wgsl"},
        {"a.wgsl", "gone.png",
         "assets/scene.yml:11:48: input \"gone.png\" has no file assets/textures/gone.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write("assets/scene.yml", scene_naming(c.shader, c.input));
        const ProcessResult result = build();
        EXPECT_NE(result.exit_code, std::optional<int>(0));
        EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
            << result.out << result.err;
    }
    // Mended, it builds.
    write("assets/scene.yml", scene_naming("a.wgsl", "a.jpg"));
    const ProcessResult mended = build();
    EXPECT_EQ(mended.exit_code, 0) << mended.out << mended.err;
}

}  // namespace
