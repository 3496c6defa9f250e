// check_scene_files: the build's check that every file a scene names is among the files it packs,
// each problem reported at the scene's line and column.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/scene/scene_files.h"

namespace {

// These are the packed files that check_scene_files compares names against. Paths are full and
// case counts, so "photo.JPG" exists but "Photo.jpeg" does not.
const std::set<std::string> kFiles = {
    "assets/scene.yml",          "assets/dark.mp3",
    "assets/shaders/glow.wgsl",  "assets/shaders/sub/deep.wgsl",
    "assets/textures/logo.png",  "assets/textures/more/photo.JPG",
};

// A scene with one phase holding the given passes (each a flow mapping on its own line, from
// line 6 on).
std::string scene_with(const std::string& music, const std::vector<std::string>& passes) {
    std::string text = "music: " + music +
                       "\npost_processing: []\ntext_overlays: []\nphases:\n"
                       "  - {name: a, start: 0, duration: 1, fade_in: 0, fade_out: 0, passes: [\n";
    for (const std::string& pass : passes) text += "      " + pass + ",\n";
    return text + "    ]}\n";
}

TEST(SceneFiles, EveryNamedFileMustBeThere) {
    struct Case {
        std::string name;
        std::string scene;
        std::vector<std::string> problems;
    };
    // Each case lists the exact problems in the order they are reported, and an empty list means
    // the scene passes. Worked position: a pass starts at column 7, and "{type: image, shader: "
    // is 22 characters, so the shader value is at 6:29.
    const std::vector<Case> cases = {
        {"all present; buffer ids, music and tracks are no files; a name without an image "
         "extension is left to the renderer",
         scene_with("assets/dark.mp3",
                    {"{type: buffer, id: fb.png, shader: glow.wgsl, inputs: [fb.png, logo.png]}",
                     "{type: image, shader: sub/deep.wgsl, "
                     "inputs: [music, tracks, photo.JPG, nothing]}"}),
         {}},
        {"a missing shader, at its value's line and column",
         scene_with("assets/dark.mp3", {"{type: image, shader: gone.wgsl, inputs: []}"}),
         {"assets/scene.yml:6:29: shader \"gone.wgsl\" has no file assets/shaders/gone.wgsl"}},
        {"a missing image, in any case of its extension, and a missing music file",
         scene_with("assets/none.mp3",
                    {"{type: image, shader: glow.wgsl, inputs: [logo.png, Photo.jpeg]}"}),
         {"assets/scene.yml:1:8: music \"assets/none.mp3\" has no file assets/none.mp3",
          "assets/scene.yml:6:59: input \"Photo.jpeg\" has no file assets/textures/Photo.jpeg"}},
        {"names match exactly: no folder is added to the music, none taken from a shader",
         scene_with("dark.mp3", {"{type: image, shader: deep.wgsl, inputs: []}"}),
         {"assets/scene.yml:1:8: music \"dark.mp3\" has no file dark.mp3",
          "assets/scene.yml:6:29: shader \"deep.wgsl\" has no file assets/shaders/deep.wgsl"}},
        {"a scene that does not parse fails with its own error",
         "music: assets/dark.mp3\n",
         {"assets/scene.yml: Failed to parse scene.yml: missing field `post_processing` at "
          "<root>, line 1 column 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole vector is compared, so both the order and the number of problems matter.
        EXPECT_EQ(check_scene_files(c.scene, kFiles), c.problems);
    }
}

// A pass repeated through an alias is checked where its anchor wrote it.
TEST(SceneFiles, AnAliasedPassIsReportedAtItsAnchor) {
    const std::string scene =
        "music: assets/dark.mp3\npost_processing: []\ntext_overlays: []\nphases:\n"
        "  - {name: a, start: 0, duration: 1, fade_in: 0, fade_out: 0, passes: [\n"
        "      &p {type: image, shader: gone.wgsl, inputs: []}]}\n"
        "  - {name: b, start: 1, duration: 1, fade_in: 0, fade_out: 0, passes: [*p]}\n";
    const std::string problem =
        "assets/scene.yml:6:32: shader \"gone.wgsl\" has no file assets/shaders/gone.wgsl";
    // The aliased pass is checked once for each use, and both reports carry the anchor's position,
    // so one missing file gives two identical problems.
    EXPECT_EQ(check_scene_files(scene, kFiles), (std::vector<std::string>{problem, problem}));
}

}  // namespace
