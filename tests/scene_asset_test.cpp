// The shipped scene against the shipped assets: it parses, everything it names exists, its
// feedback loops are legal, and its timeline runs in order inside the soundtrack. The track
// length comes from the soundtrack's generator, which writes the section times down.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "main/store/asset_store.h"
#include "engine/render/music_inputs.h"
#include "main/scene/scene.h"
#include "support/test_files.h"

namespace {

// Store names carry these folder prefixes, and the scene names files without them. For example,
// the shader "glow.wgsl" is stored as "assets/shaders/glow.wgsl", so the tests add or strip the
// prefix to compare the two.
constexpr const char* kShaderPrefix = "assets/shaders/";
constexpr const char* kTexturePrefix = "assets/textures/";

// Reads the soundtrack generator script as text and takes the number assigned to TRACK_SECONDS.
// The newline at the start of the pattern means the assignment must begin a line, so an indented
// or mid-line mention does not match. If nothing matches, it returns 0, and SetUp's lower bound
// then fails the test.
float track_seconds() {
    const std::string text =
        fixture_text(std::filesystem::path(LUMOX_SOURCE_DIR) / "tools/content/make_music.py");
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(R"(\nTRACK_SECONDS = ([0-9.]+))"))) return 0.0f;
    return std::stof(match[1].str());
}

// Each test gets a fresh store filled with the embedded assets, the scene parsed from that store,
// and the track length. A failed ASSERT in SetUp stops the test before its body runs.
class ShippedScene : public ::testing::Test {
protected:
    void SetUp() override {
        insert_embedded_assets(store_);
        const auto text = store_.read_text("assets/scene.yml");
        ASSERT_TRUE(text.has_value());
        SceneParseResult parsed = parse_scene(*text);
        // On a parse failure, the parser's error text is printed with the assertion.
        ASSERT_TRUE(parsed.scene.has_value()) << parsed.error;
        scene_ = std::move(*parsed.scene);
        track_ = track_seconds();
        // The 60-second floor only catches a failed lookup, which yields 0; it does not check the
        // real length of the music.
        ASSERT_GT(track_, 60.0f) << "TRACK_SECONDS not found in make_music.py";
    }

    AssetStore store_;
    SceneConfig scene_;
    float track_ = 0.0f;
};

TEST_F(ShippedScene, NamesItsMusicAndEveryShaderItUses) {
    EXPECT_EQ(scene_.music, "assets/dark.mp3");
    EXPECT_TRUE(store_.read_bytes(scene_.music).has_value());
    std::set<std::string> used;
    for (const PhaseDef& phase : scene_.phases) {
        for (const PassDef& pass : phase.passes) {
            SCOPED_TRACE(phase.name + " / " + pass.shader);
            // Each pass's shader must exist under the shader prefix, and SCOPED_TRACE names the
            // phase and shader in any failure.
            EXPECT_TRUE(store_.read_text(kShaderPrefix + pass.shader).has_value());
            used.insert(pass.shader);
        }
    }
    // Every pass shader that ships is shown somewhere.
    for (const std::string& name : store_.names()) {
        // rfind at position 0 only asks whether the name starts with the prefix. A shader in a
        // subfolder keeps that subfolder after the prefix is cut, so "assets/shaders/sub/x.wgsl"
        // must be used in the scene as "sub/x.wgsl".
        if (name.rfind(kShaderPrefix, 0) != 0) continue;
        EXPECT_TRUE(used.count(name.substr(std::string(kShaderPrefix).size())) == 1)
            << name << " is never used";
    }
}

TEST_F(ShippedScene, InputsNameTexturesBuffersOrTheMusicAndNoPassReadsItsOwnBuffer) {
    std::set<std::string> textures;
    for (const std::string& name : store_.names()) {
        // Textures are keyed by file name alone, cut at the last slash. An image in a subfolder is
        // therefore named without its folder, and two images with the same file name in different
        // folders become one entry.
        if (name.rfind(kTexturePrefix, 0) == 0) textures.insert(name.substr(name.rfind('/') + 1));
    }
    std::set<std::string> buffers;
    for (const PhaseDef& phase : scene_.phases) {
        for (const PassDef& pass : phase.passes) {
            // Every buffer id is gathered before any input is checked, so a pass may read a buffer
            // written by a later pass or in another phase.
            if (pass.type == "buffer") buffers.insert(pass.id);
        }
    }
    for (const PhaseDef& phase : scene_.phases) {
        for (const PassDef& pass : phase.passes) {
            SCOPED_TRACE(phase.name + " / " + pass.shader);
            // A pass may take at most four inputs.
            EXPECT_LE(pass.inputs.size(), 4u);
            for (const std::string& input : pass.inputs) {
                // The music and tracks input names come from the renderer's music inputs, and they
                // need no file behind them.
                const bool reserved = input == kMusicInputName || input == kTracksInputName;
                EXPECT_TRUE(textures.count(input) == 1 || buffers.count(input) == 1 || reserved)
                    << input << " names nothing";
                // The music and the tracks are the scene's own only while nothing hides them.
                if (reserved) {
                    EXPECT_EQ(textures.count(input) + buffers.count(input), 0u)
                        << "an image or buffer would hide the " << input << " input";
                }
                // Sampling the target being drawn is a fatal validation error in the demo.
                if (pass.type == "buffer") {
                    EXPECT_NE(input, pass.id);
                }
            }
            if (pass.type == "buffer") {
                EXPECT_FALSE(pass.id.empty());
                // A buffer whose id equals an image's file name fails for the same reason a
                // reserved name would.
                EXPECT_EQ(textures.count(pass.id), 0u) << "a buffer would hide the image";
            }
        }
        // Exactly one pass draws the picture; a second would overwrite the first.
        int to_main = 0;
        // Any type other than "buffer" counts as drawing the picture, including an empty or
        // misspelt type.
        for (const PassDef& pass : phase.passes) to_main += pass.type != "buffer" ? 1 : 0;
        EXPECT_EQ(to_main, 1) << phase.name;
    }
}

TEST_F(ShippedScene, PhasesFollowOneAnotherInsideTheTrack) {
    ASSERT_FALSE(scene_.phases.empty());
    EXPECT_EQ(scene_.phases.front().start, 0.0f);
    float previous_end = 0.0f;
    for (const PhaseDef& phase : scene_.phases) {
        SCOPED_TRACE(phase.name);
        EXPECT_GE(phase.start, previous_end) << "overlaps the phase before it";
        // Together with the check above, this makes each phase start within a millisecond after
        // the previous one ends. The first phase must start at exactly 0.
        EXPECT_LE(phase.start - previous_end, 0.001f) << "leaves a black gap";
        EXPECT_GT(phase.duration, 0.0f);
        EXPECT_GE(phase.fade_in, 0.0f);
        EXPECT_GE(phase.fade_out, 0.0f);
        // Fades may fill the whole phase but not more. For example, duration 25 with fade_in 0.5
        // and fade_out 4 passes, because 4.5 ≤ 25.
        EXPECT_LE(phase.fade_in + phase.fade_out, phase.duration);
        EXPECT_FALSE(phase.passes.empty());
        previous_end = phase.start + phase.duration;
    }
    EXPECT_LE(previous_end, track_);
    // The last phase must end inside the final four seconds of the track and not past it. With a
    // 180-second track, it must end between 176 and 180.
    EXPECT_GE(previous_end, track_ - 4.0f) << "the last phase ends long before the music";
}

TEST_F(ShippedScene, CurveAndOverlaysStayInsideTheTrackAndThePicture) {
    ASSERT_FALSE(scene_.post_processing.empty());
    float previous = -1.0f;
    for (const PostEffectKeyframe& key : scene_.post_processing) {
        SCOPED_TRACE(key.time);
        // Key times may repeat but never go back. Starting previous at -1 lets the first key sit
        // at time 0.
        EXPECT_GE(key.time, previous);
        EXPECT_LE(key.time, track_);
        EXPECT_GE(key.effect1, 0.0f);
        EXPECT_LE(key.effect1, 1.0f);
        EXPECT_GE(key.effect2, 0.0f);
        EXPECT_LE(key.effect2, 1.0f);
        previous = key.time;
    }
    ASSERT_FALSE(scene_.text_overlays.empty());
    for (const TextOverlayDef& overlay : scene_.text_overlays) {
        SCOPED_TRACE(overlay.text);
        EXPECT_FALSE(overlay.text.empty());
        EXPECT_LT(overlay.start, overlay.end);
        EXPECT_LE(overlay.end, track_);
        EXPECT_LE(overlay.fade_in + overlay.fade_out, overlay.end - overlay.start);
        // Positions are fractions of the picture in [0, 1), and size must exceed 8. The fourth
        // color component must lie in (0, 1].
        EXPECT_GE(overlay.x, 0.0f);
        EXPECT_LT(overlay.x, 1.0f);
        EXPECT_GE(overlay.y, 0.0f);
        EXPECT_LT(overlay.y, 1.0f);
        EXPECT_GT(overlay.size, 8.0f);
        EXPECT_GT(overlay.color[3], 0.0f);
        EXPECT_LE(overlay.color[3], 1.0f);
    }
}

}  // namespace
