// How the real program ends when it cannot do what was asked: no GPU driver (Dawn then offers
// only its Null adapter, which draws nothing), an --assets folder that is not there or holds no
// scene. The live demo keeps its fatal end (an abort, after the message); the export and the
// contact sheet end with their documented statuses, 2 for a request that cannot be met and 1 for
// a program that cannot run here, and write nothing. A private Xvfb serves the window cases.
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.h"
#include "support/test_files.h"
#include "support/xvfb_display.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceAssets = std::string(LUMOX_SOURCE_DIR) + "/assets";
const std::string kNoFolder = "/nonexistent/lumox-assets";
const std::string kNoDriver = "No GPU adapter found: no GPU driver answered (Vulkan). Install";
const std::string kNoFolderMessage = "Error: no folder '" + kNoFolder + "' for '--assets'.";
const std::string kNoSceneMessage =
    "Failed to read scene.yml: no file '" + kSourceAssets + "/assets/scene.yml'";

TEST(ProgramStatuses, WhatCannotRunOrCannotBeDoneEndsAsEachModePromises) {
    struct Case {
        std::string name;
        std::vector<std::string> args;  // "@name": that file in the test's scratch folder
        bool no_driver;                 // the Vulkan loader finds no driver
        std::optional<int> exit_code;   // absent: ended by `signal`
        int signal;
        std::vector<std::string> err;   // texts standard error must hold
    };
    const std::vector<Case> cases = {
        {"no driver, live demo", {"--res", "54"}, true, std::nullopt, SIGABRT,
         {kNoDriver, "lavapipe"}},
        {"no driver, export", {"--res", "54", "--export", "@x.mp4"}, true, 1, 0, {kNoDriver}},
        {"no driver, PNG export", {"--res", "54", "--export", "@frames/"}, true, 1, 0,
         {kNoDriver}},
        {"no driver, contact sheet", {"--res", "54", "--contact-sheet", "@s.png"}, true, 1, 0,
         {kNoDriver}},
        {"no folder, export", {"--assets", kNoFolder, "--export", "@x.mp4"}, false, 2, 0,
         {kNoFolderMessage}},
        {"no folder, contact sheet", {"--assets", kNoFolder, "--contact-sheet", "@s.png"}, false,
         2, 0, {kNoFolderMessage}},
        {"folder without a scene, export", {"--assets", kSourceAssets, "--export", "@x.mp4"},
         false, 2, 0, {kNoSceneMessage}},
        // Reported and left out: the compiled-in demo goes on as far as the GPU.
        {"no folder, live demo", {"--res", "54", "--assets", kNoFolder}, true, std::nullopt,
         SIGABRT, {kNoFolderMessage, kNoDriver}},
        {"folder without a scene, live demo", {"--res", "54", "--assets", kSourceAssets}, false,
         std::nullopt, SIGABRT, {kNoSceneMessage}},
    };
    const XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.running());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(arg.starts_with("@") ? (folder.path() / arg.substr(1)).string() : arg);
        }
        ProcessOptions options;
        options.env["DISPLAY"] = xvfb.name();
        options.env["SDL_AUDIODRIVER"] = "dummy";
        if (c.no_driver) options.env["VK_ICD_FILENAMES"] = "/nonexistent.json";
        options.timeout_seconds = 90.0;
        const ProcessResult result =
            run_process(std::string(LUMOX_BINARY_DIR) + "/lumox", args, options);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_EQ(result.signal, c.exit_code ? 0 : c.signal) << result.err;
        for (const std::string& text : c.err) {
            EXPECT_NE(result.err.find(text), std::string::npos) << text << "\n" << result.err;
        }
        EXPECT_TRUE(fs::is_empty(folder.path())) << "something was written";
    }
}

}  // namespace
