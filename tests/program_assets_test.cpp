// The real program on a loose asset folder (--assets) whose scene, music or fonts are broken: it
// must stop with the exact message and an abnormal exit, before the audio output opens (for a
// scene failure) and before any GPU work (for a scene or music failure), so the window is never
// shown. And the real program with a render size beyond the GPU's limit.
#include <sys/signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/scene/scene.h"
#include "support/run_process.h"
#include "support/test_files.h"
#include "support/xvfb_display.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceAssets = fs::path(LUMOX_SOURCE_DIR) / "assets";

struct Case {
    std::string name;
    std::optional<std::string> scene;  // absent: no scene file at all
    std::string message;               // the last line on standard error
    bool audio_opened = false;         // whether the audio output was opened before the stop
};

std::string scene_with_music(const std::string& music) {
    return "music: " + music + "\npost_processing: []\ntext_overlays: []\nphases: []\n";
}

std::string parse_error_of(const std::string& text) {
    return "Failed to parse scene.yml: " + parse_scene(text).error;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool mentions(const std::string& log, const std::string& what) {
    return log.find(what) != std::string::npos;
}

// A copy of the demo's asset folder to break, under `folder`/assets.
void copy_demo_assets(const fs::path& folder) {
    fs::create_directories(folder / "assets");
    fs::copy(kSourceAssets, folder / "assets", fs::copy_options::recursive);
}

ProcessResult run_on_folder(const XvfbDisplay& xvfb, const fs::path& folder,
                            std::vector<std::string> extra_args = {}) {
    ProcessOptions options;
    options.env["DISPLAY"] = xvfb.name();
    options.env["SDL_AUDIODRIVER"] = "dummy";
    options.env["LUMOX_LOG"] = "info";
    std::vector<std::string> args = {"--assets", folder.string()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    return run_process(std::string(LUMOX_BINARY_DIR) + "/lumox", args, options);
}

TEST(ProgramWithLooseAssets, StopsWithTheMessageBeforeAnythingShows) {
    const std::string broken = "music: assets/dark.mp3\npost_processing: []\ntext_overlays: []\n"
                               "phases:\n  intro: {}\n";
    const std::string misspelt = "music: assets/dark.mp3\npost_processing: []\ntext_overlays: []\n"
                                 "phases:\n  - name: a\n    Start: 1\n";
    const std::vector<Case> cases = {
        {"no scene file", std::nullopt, "Failed to read scene.yml: no file '{dir}/assets/scene.yml'",
         false},
        {"phases as a mapping", broken, parse_error_of(broken), false},
        {"misspelt key", misspelt, parse_error_of(misspelt), false},
        {"music not in the folder", scene_with_music("assets/none.mp3"), "Music file not found", true},
        {"music is a JPEG", scene_with_music("assets/textures/qvx.jpg"), "", true},
    };

    const XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.running());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const fs::path& dir = folder.path();
        copy_demo_assets(dir);
        fs::remove(dir / "assets/scene.yml");
        if (c.scene) write_text_file(dir / "assets/scene.yml", *c.scene);

        const ProcessResult result = run_on_folder(xvfb, dir);

        EXPECT_EQ(result.signal, SIGABRT) << result.err;
        const std::vector<std::string> lines = lines_of(result.err);
        ASSERT_FALSE(lines.empty());
        std::string message = c.message;
        if (const std::size_t at = message.find("{dir}"); at != std::string::npos) {
            message.replace(at, 5, dir.string());
        }
        if (c.message.empty()) {
            // The decoder's own words follow the name of what failed.
            EXPECT_TRUE(mentions(lines.back(), "assets/textures/qvx.jpg")) << lines.back();
        } else {
            EXPECT_EQ(lines.back(), message);
        }
        EXPECT_EQ(mentions(result.err, "Audio output opened"), c.audio_opened) << result.err;
        EXPECT_FALSE(mentions(result.err, "GPU adapter")) << result.err;
        EXPECT_EQ(result.out, "Resolution is set to: 1080p\n");
    }
}

// The fonts are read at the end of set-up, after the GPU work: the program still stops with the
// font's own message, and it reads both files before parsing either, so a missing second font is
// the report even when the first one is damaged.
TEST(ProgramWithLooseAssets, StopsOnAMissingOrDamagedFont) {
    struct FontCase {
        std::string name;
        std::vector<std::string> missing;  // under assets/
        std::vector<std::string> damaged;
        std::string message;  // the last line on standard error, or its beginning (`prefix`)
        bool prefix = false;
    };
    const std::vector<FontCase> cases = {
        {"square missing", {"square.otf"}, {}, "Font file assets/square.otf not found"},
        {"square damaged, pixelary missing", {"pixelary.ttf"}, {"square.otf"},
         "Font file assets/pixelary.ttf not found"},
        {"square damaged", {}, {"square.otf"}, "Font file assets/square.otf is not a valid font: ",
         true},
        {"pixelary damaged", {}, {"pixelary.ttf"},
         "Font file assets/pixelary.ttf is not a valid font: ", true},
    };

    const XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.running());
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const fs::path& dir = folder.path();
        copy_demo_assets(dir);
        for (const std::string& name : c.missing) fs::remove(dir / "assets" / name);
        for (const std::string& name : c.damaged) {
            write_text_file(dir / "assets" / name, "not a font, though long enough to look at");
        }

        // A small picture: the set-up before the fonts is not what this is about.
        const ProcessResult result = run_on_folder(xvfb, dir, {"--res", "90"});

        EXPECT_EQ(result.signal, SIGABRT) << result.err;
        const std::vector<std::string> lines = lines_of(result.err);
        ASSERT_FALSE(lines.empty());
        if (c.prefix) {
            EXPECT_EQ(lines.back().rfind(c.message, 0), 0u) << lines.back();
            EXPECT_GT(lines.back().size(), c.message.size()) << "the reason is given";
        } else {
            EXPECT_EQ(lines.back(), c.message);
        }
        EXPECT_FALSE(mentions(result.err, "First frame presented")) << result.err;
    }
}

// A render size the GPU cannot hold stops the live demo before the first render-sized target,
// with the message naming the width the height really asks for (not its 32-bit remainder).
TEST(ProgramRenderSize, TooLargeForTheGpuStopsWithTheTrueWidth) {
    struct SizeCase {
        std::string res;
        std::string message;
    };
    const std::vector<SizeCase> cases = {
        {"3512", "Render size 8194 x 3512 exceeds the GPU's largest 2D texture (8192 px); use a "
                 "smaller --res"},
        {"4294967295", "Render size 10021590355 x 4294967295 exceeds the GPU's largest 2D texture "
                       "(8192 px); use a smaller --res"},
    };
    const XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.running());
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.res);
        ProcessOptions options;
        options.env["DISPLAY"] = xvfb.name();
        options.env["SDL_AUDIODRIVER"] = "dummy";
        const ProcessResult result =
            run_process(std::string(LUMOX_BINARY_DIR) + "/lumox", {"--res", c.res}, options);
        EXPECT_EQ(result.signal, SIGABRT) << result.err;
        const std::vector<std::string> lines = lines_of(result.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.message);
        EXPECT_EQ(result.out, "Resolution is set to: " + c.res + "p\n");
    }
}

}  // namespace
