// The scene loader: what loads (and into which records), the exact wording, path and position of
// every kind of error, the f32 syntax, and load_scene's two fatal messages.
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/store/asset_store.h"
#include "main/scene/scene.h"
#include "main/scene/yaml_scalar.h"
#include "support/error_of.h"
#include "support/test_files.h"

namespace {

// A valid root up to its phases; cases append "phases:" at line 4.
constexpr std::string_view kRootHead =
    "music: assets/dark.mp3\n"
    "post_processing: []\n"
    "text_overlays: []\n";

std::string with_head(std::string_view rest) { return std::string(kRootHead) + std::string(rest); }

// A scene with one overlay whose color is given; the color's value starts at line 5 column 13.
std::string overlay_with_color(std::string_view color) {
    return "music: m\npost_processing: []\nphases: []\ntext_overlays:\n"
           "  - {color: " + std::string(color) + ", text: t, start: 0, end: 1, x: 0, y: 0, size: 9, fade_in: 0, fade_out: 0}\n";
}

// The example scene in block style. ExampleSceneReadsIntoItsRecords ties each of its values to a
// place in example_records.
constexpr std::string_view kExampleScene = R"(music: assets/dark.mp3
post_processing:
  - time: 0.0
    effect1: 0.0
    effect2: 0.0
  - time: 40.0
    effect1: 0.6
    effect2: 1.0
text_overlays:
  - text: OPENING
    start: 1.0
    end: 6.0
    x: 0.05
    y: 0.8
    size: 72.0
    color: [1.0, 0.9, 0.7, 1.0]
    fade_in: 1.0
    fade_out: 1.5
phases:
  - name: intro
    start: 0.0
    duration: 30.0
    fade_in: 2.0
    fade_out: 1.0
    passes:
      - type: buffer
        id: feedback
        shader: rain.wgsl
        inputs: [abstract.jpg]
      - type: image
        shader: effect.frag.wgsl
        inputs: [feedback, qvx.jpg]
  - name: finale
    start: 30.0
    duration: 25.0
    fade_in: 0.5
    fade_out: 4.0
    passes:
      - type: image
        shader: end.wgsl
        inputs: []
)";

// Builds the expected records by aggregate initialisation, so the braces follow each struct's
// member order. A keyframe is {time, effect1, effect2}, an overlay {text, start, end, x, y, size,
// color, fade_in, fade_out}, a phase {name, start, duration, fade_in, fade_out, passes}, and a
// pass {type, id, shader, inputs}. An image pass written without an id gets the empty string.
SceneConfig example_records() {
    SceneConfig scene;
    scene.music = "assets/dark.mp3";
    scene.post_processing = {{0.0f, 0.0f, 0.0f}, {40.0f, 0.6f, 1.0f}};
    scene.text_overlays = {{"OPENING", 1.0f, 6.0f, 0.05f, 0.8f, 72.0f, {1.0f, 0.9f, 0.7f, 1.0f}, 1.0f, 1.5f}};
    scene.phases = {
        {"intro", 0.0f, 30.0f, 2.0f, 1.0f,
         {{"buffer", "feedback", "rain.wgsl", {"abstract.jpg"}},
          {"image", "", "effect.frag.wgsl", {"feedback", "qvx.jpg"}}}},
        {"finale", 30.0f, 25.0f, 0.5f, 4.0f, {{"image", "", "end.wgsl", {}}}},
    };
    return scene;
}

// Checks for no error and for a scene, as two expectations. On failure it returns a default
// SceneConfig, so the caller's comparison fails instead of value() throwing.
SceneConfig parse_ok(std::string_view text) {
    SceneParseResult result = parse_scene(text);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.scene.has_value());
    return result.scene.value_or(SceneConfig{});
}

TEST(Scene, ExampleSceneReadsIntoItsRecords) {
    EXPECT_EQ(parse_ok(kExampleScene), example_records());
}

TEST(Scene, ShippedSceneLoadsFromTheAssetFolder) {
    // Reads the real asset folder of the source tree rather than the embedded copy. load_scene
    // throws on any failure, so reaching the check means the file was read and parsed.
    const AssetStore store = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    const SceneConfig scene = load_scene(store);
    EXPECT_FALSE(scene.music.empty());
}

// The same records written in other YAML styles and with the content the loader must accept.
TEST(Scene, EquivalentWritingsLoadTheSameRecords) {
    struct Case {
        std::string name;
        std::string text;
    };
    std::string crlf_with_bom = "\xEF\xBB\xBF";
    // Turns every newline of the example into CR LF and puts a byte order mark in front. Every
    // other byte stays the same.
    for (char c : kExampleScene) crlf_with_bom += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string with_markers = "---\n" + std::string(kExampleScene) + "...\n";

    // Every writing must give exactly the example's records. In the reordered case, the image
    // passes leave out id, and "inputs: " with nothing after it still yields an empty list.
    // Numbers such as ".6", "1." and the integer 40 all fill f32 fields.
    const std::vector<Case> cases = {
        {"flow style throughout",
         R"({music: "assets/dark.mp3",
             post_processing: [{time: 0, effect1: 0, effect2: 0}, {time: 40, effect1: .6, effect2: 1.}],
             text_overlays: [{text: 'OPENING', start: 1, end: 6, x: 0.05, y: 0.8, size: 72,
                              color: [1, 0.9, 0.7, 1], fade_in: 1, fade_out: 1.5}],
             phases: [{name: intro, start: 0, duration: 30, fade_in: 2, fade_out: 1, passes: [
                         {type: buffer, id: feedback, shader: rain.wgsl, inputs: [abstract.jpg]},
                         {type: image, shader: effect.frag.wgsl, inputs: [feedback, qvx.jpg]}]},
                      {name: finale, start: 30, duration: 25, fade_in: 0.5, fade_out: 4,
                       passes: [{type: image, shader: end.wgsl, inputs: []}]}]})"},
        {"fields in another order, quoted keys", R"(phases:
  - passes:
      - inputs: [abstract.jpg]
        shader: rain.wgsl
        "id": feedback
        type: buffer
      - {inputs: [feedback, qvx.jpg], shader: effect.frag.wgsl, type: image}
    fade_out: 1.0
    fade_in: 2.0
    duration: 30.0
    'start': 0.0
    name: intro
  - {passes: [{type: image, shader: end.wgsl, inputs: }], fade_out: 4, fade_in: 0.5, duration: 25, start: 30, name: finale}
text_overlays:
  - {fade_out: 1.5, fade_in: 1, color: [1.0, 0.9, 0.7, 1.0], size: 72, y: 0.8, x: 0.05, end: 6, start: 1, text: OPENING}
post_processing: [{effect2: 0, effect1: 0, time: 0}, {effect2: 1, effect1: 0.6, time: 40}]
music: assets/dark.mp3
)"},
        // Unknown keys at every level, with values that would be errors if they were read:
        // deep structures, a cycle, quoted numbers.
        {"extra keys everywhere are skipped", R"(version: "2"
cyclic: &loop [*loop, {a: *loop}]
music: assets/dark.mp3
post_processing:
  - time: 0.0
    effect1: 0.0
    effect2: 0.0
    curve: {kind: [smooth, [1, 2, {deep: [[[x]]]}]]}
  - {time: 40.0, effect1: 0.6, effect2: 1.0, Time: "late"}
text_overlays:
  - text: OPENING
    start: 1.0
    end: 6.0
    x: 0.05
    y: 0.8
    size: 72.0
    color: [1.0, 0.9, 0.7, 1.0]
    fade_in: 1.0
    fade_out: 1.5
    font: {family: [a, b], weight: bold}
phases:
  - name: intro
    Start: "not a number"
    start: 0.0
    duration: 30.0
    fade_in: 2.0
    fade_out: 1.0
    notes: *loop
    passes:
      - type: buffer
        id: feedback
        shader: rain.wgsl
        inputs: [abstract.jpg]
        blend: {mode: [add, {weights: [1, 2, 3]}]}
      - type: image
        shader: effect.frag.wgsl
        inputs: [feedback, qvx.jpg]
        ~: null
  - name: finale
    start: 30.0
    duration: 25.0
    fade_in: 0.5
    fade_out: 4.0
    passes:
      - type: image
        shader: end.wgsl
        inputs: []
trailer: [1, 2, 3]
)"},
        {"byte order mark and CRLF line ends", crlf_with_bom},
        {"explicit document start and end", with_markers},
    };
    // Every case is compared against the same expected records.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_ok(c.text), example_records());
    }
}

TEST(Scene, EmptyListsLoad) {
    struct Case {
        std::string name;
        std::string text;
    };
    // A key with nothing after its colon reads as an empty list, even as the last key at the very
    // end of the text with no newline. The last case applies the same rule to passes inside a
    // phase record.
    const std::vector<Case> cases = {
        {"all flow sequences", "music: assets/dark.mp3\npost_processing: []\ntext_overlays: []\nphases: []\n"},
        {"nothing after the colons", "music: assets/dark.mp3\npost_processing:\ntext_overlays:\nphases:\n"},
        {"nothing after the last colon at the end", "music: m\npost_processing: []\nphases: []\ntext_overlays:"},
        {"empty lists inside records",
         with_head("phases:\n  - {name: a, start: 0, duration: 1, fade_in: 0, fade_out: 0, passes: }\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneConfig scene = parse_ok(c.text);
        EXPECT_TRUE(scene.post_processing.empty());
        EXPECT_TRUE(scene.text_overlays.empty());
        // In the first three cases there are no phases, so this loop checks nothing there.
        for (const PhaseDef& phase : scene.phases) EXPECT_TRUE(phase.passes.empty());
    }
}

// Where a string is expected, any scalar is kept as written. A plain 12 becomes the name "12", and
// null, ~ and 7 in inputs become "null", "~" and "7". f32 fields take integers, exponents and a
// leading plus. Nothing here checks sign or range, so a negative duration loads.
TEST(Scene, ValuesKeepWhatWasWritten) {
    const SceneConfig scene = parse_ok(with_head(R"(phases:
  - name: 12
    start: 10
    duration: -0.25
    fade_in: 1e3
    fade_out: +2.5
    passes:
      - type: buffer
        shader: "quoted: text"
        inputs: [null, ~, '', 7, 'a b', "x\ty"]
      - type:
        shader: |
          two
          lines
        inputs:
)"));
    ASSERT_EQ(scene.phases.size(), 1u);
    const PhaseDef& phase = scene.phases[0];
    EXPECT_EQ(phase.name, "12");
    EXPECT_EQ(phase.start, 10.0f);
    EXPECT_EQ(phase.duration, -0.25f);
    EXPECT_EQ(phase.fade_in, 1000.0f);
    EXPECT_EQ(phase.fade_out, 2.5f);
    ASSERT_EQ(phase.passes.size(), 2u);
    // A pass without an id renders into the buffer named by the empty text.
    EXPECT_EQ(phase.passes[0], (PassDef{"buffer", "", "quoted: text", {"null", "~", "", "7", "a b", "x\ty"}}));
    // A literal block scalar keeps its line break and one final newline, giving "two\nlines\n". A
    // type with no value becomes the empty string, and an empty inputs value gives no inputs.
    EXPECT_EQ(phase.passes[1], (PassDef{"", "", "two\nlines\n", {}}));
}

TEST(Scene, KeyframesStayInFileOrder) {
    const SceneConfig scene = parse_ok(
        "music: m\ntext_overlays: []\nphases: []\npost_processing:\n"
        "  - {time: 30, effect1: 1, effect2: 2}\n"
        "  - {time: 10, effect1: 3, effect2: 4}\n"
        "  - {time: 20, effect1: 5, effect2: 6}\n"
        "  - {time: 10, effect1: 7, effect2: 8}\n");
    // Keyframes keep file order, unsorted, and a repeated time 10 stays as two entries.
    const std::vector<PostEffectKeyframe> expected = {{30, 1, 2}, {10, 3, 4}, {20, 5, 6}, {10, 7, 8}};
    EXPECT_EQ(scene.post_processing, expected);
}

// The optional tracks and tempo: what they read into, and their defaults when left out.
TEST(Scene, TracksAndTempo) {
    using I = TrackInterpolation;
    struct Case {
        std::string name;
        std::string rest;
        std::vector<TrackDef> tracks;
        float bpm;
        float beat_offset;
    };
    // Leaving the keys out gives no tracks and a bpm and beat_offset of 0. A key without
    // interpolation reads as Linear, as the last key of "kick" shows. A track with no keys, or
    // with an empty keys value, has an empty list. The mode names are lowercase; "Step" is
    // rejected in the error cases.
    const std::vector<Case> cases = {
        {"left out", "", {}, 0.0f, 0.0f},
        {"empty", "tracks: []\nbpm: 0\nbeat_offset: -0.5\n", {}, 0.0f, -0.5f},
        {"every mode, in file order",
         R"(bpm: 120
beat_offset: 0.25
tracks:
  - name: kick
    keys:
      - {time: 4, value: 1, interpolation: step}
      - {time: 0, value: -2.5, interpolation: 'linear'}
      - {time: 2, value: 1e3, interpolation: "smooth"}
      - {time: 2, value: 0, interpolation: ramp}
      - {time: 8, value: 3}
  - name: bare
  - {name: listed empty, keys: }
)",
         {{"kick",
           {{4.0f, 1.0f, I::Step}, {0.0f, -2.5f, I::Linear}, {2.0f, 1000.0f, I::Smooth},
            {2.0f, 0.0f, I::Ramp}, {8.0f, 3.0f, I::Linear}}},
          {"bare", {}},
          {"listed empty", {}}},
         120.0f, 0.25f},
        {"negative tempo kept as written", "bpm: -90\n", {}, -90.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneConfig scene = parse_ok(with_head("phases: []\n" + c.rest));
        EXPECT_EQ(scene.tracks, c.tracks);
        EXPECT_EQ(scene.bpm, c.bpm);
        EXPECT_EQ(scene.beat_offset, c.beat_offset);
    }
}

// Aliases repeat scalars, sequences and whole mappings alike. A string anchored in one field can
// fill another: *s gives both the id and the shader of the buffer pass, and *t0 gives the second
// phase's start.
TEST(Scene, AliasesRepeatTheAnchoredValue) {
    const SceneConfig scene = parse_ok(with_head(R"(phases:
  - name: one
    start: &t0 0
    duration: 5
    fade_in: 0
    fade_out: 0
    passes:
      - &shared
        type: image
        shader: &s rain.wgsl
        inputs: &in [abstract.jpg, qvx.jpg]
  - name: two
    start: *t0
    duration: 5
    fade_in: 0
    fade_out: 0
    passes: [*shared, {type: buffer, id: *s, shader: *s, inputs: *in}, *shared]
)"));
    ASSERT_EQ(scene.phases.size(), 2u);
    const PassDef shared{"image", "", "rain.wgsl", {"abstract.jpg", "qvx.jpg"}};
    EXPECT_EQ(scene.phases[0].passes, std::vector<PassDef>{shared});
    EXPECT_EQ(scene.phases[1].passes,
              (std::vector<PassDef>{shared, {"buffer", "rain.wgsl", "rain.wgsl", {"abstract.jpg", "qvx.jpg"}}, shared}));
    EXPECT_EQ(scene.phases[1].start, 0.0f);
}

// Each error wording, with the path of the offending value and its line and column.
TEST(Scene, ErrorsNameTheProblemPathAndPosition) {
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    // phase_times completes the f32 fields of a flow-style phase. phase_lines completes a
    // block-style phase after its name and start, taking four more lines.
    const std::string phase_times = "duration: 1, fade_in: 0, fade_out: 0";
    const std::string phase_lines = "    duration: 1\n    fade_in: 0\n    fade_out: 0\n    passes: []\n";
    const std::vector<Case> cases = {
        // Structure of records.
        {"root without music", "post_processing: []\ntext_overlays: []\nphases: []\n",
         "missing field `music` at <root>, line 1 column 1"},
        {"empty document body", "---\n", "missing field `music` at <root>, line 2 column 1"},
        {"first missing field in table order", "phases: []\nmusic: m\n",
         "missing field `post_processing` at <root>, line 1 column 1"},
        {"misspelt Start is an unknown key",
         with_head("phases:\n  - name: a\n    Start: 0\n    duration: 1\n    fade_in: 0\n    fade_out: 0\n    passes: []\n"),
         "missing field `start` at phases[0], line 5 column 5"},
        {"two start keys",
         with_head("phases:\n  - name: a\n    start: 0\n    start: 1\n" + phase_lines),
         "duplicate field `start` at phases[0], line 7 column 5"},
        {"duplicate at the root", with_head("music: again\nphases: []\n"),
         "duplicate field `music` at <root>, line 4 column 1"},
        {"missing field of a pass",
         with_head("phases:\n  - {name: a, start: 0, " + phase_times +
                   ", passes: [{type: image, inputs: []}]}\n"),
         "missing field `shader` at phases[0].passes[0], line 5 column 72"},
        // yaml-cpp places an empty sequence entry where the next token begins.
        {"missing field of an empty keyframe", "music: m\ntext_overlays: []\nphases: []\npost_processing:\n  -\n",
         "missing field `time` at post_processing[0], line 6 column 1"},
        {"missing field of an overlay",
         "music: m\npost_processing: []\nphases: []\ntext_overlays: [{text: t, start: 0, end: 1, x: 0, y: 0, "
         "size: 9, color: [1, 1, 1, 1], fade_in: 0}]\n",
         "missing field `fade_out` at text_overlays[0], line 4 column 17"},
        {"mapping key that is a sequence", with_head("phases: []\n[a]: 1\n"),
         "invalid type: sequence, expected field identifier at <root>, line 5 column 1"},
        {"mapping key that is a map", with_head("phases: [{name: a, {k: v}: 1}]\n"),
         "invalid type: map, expected field identifier at phases[0], line 4 column 20"},

        // Value of the wrong kind, for each expected kind.
        {"root is a sequence", "- music\n", "invalid type: sequence, expected struct SceneConfig at <root>, line 1 column 1"},
        {"root is a scalar", "scene\n", "invalid type: string \"scene\", expected struct SceneConfig at <root>, line 1 column 1"},
        {"phases as a mapping", with_head("phases:\n  intro: {}\n"),
         "invalid type: map, expected a sequence at phases, line 5 column 3"},
        {"phase as a scalar", with_head("phases: [intro]\n"),
         "invalid type: string \"intro\", expected struct PhaseDef at phases[0], line 4 column 10"},
        {"pass as a sequence", with_head("phases: [{name: a, start: 0, " + phase_times + ", passes: [[x]]}]\n"),
         "invalid type: sequence, expected struct PassDef at phases[0].passes[0], line 4 column 77"},
        {"overlay as a number", "music: m\npost_processing: []\nphases: []\ntext_overlays: [3]\n",
         "invalid type: integer `3`, expected struct TextOverlayDef at text_overlays[0], line 4 column 17"},
        {"keyframe as a quoted string", "music: m\ntext_overlays: []\nphases: []\npost_processing: ['k']\n",
         "invalid type: string \"k\", expected struct PostEffectKeyframe at post_processing[0], line 4 column 19"},
        {"music as a sequence", "music: [a]\n", "invalid type: sequence, expected a string at music, line 1 column 8"},
        {"input as a map", with_head("phases: [{name: a, start: 0, " + phase_times +
                                    ", passes: [{type: t, shader: s, inputs: [x, {y: z}]}]}]\n"),
         "invalid type: map, expected a string at phases[0].passes[0].inputs[1], line 4 column 110"},
        {"start in quotes", with_head("phases:\n  - name: a\n    start: \"10\"\n" + phase_lines),
         "invalid type: string \"10\", expected f32 at phases[0].start, line 6 column 12"},
        {"start left empty", with_head("phases:\n  - name: a\n    start:\n" + phase_lines),
         "invalid type: unit value, expected f32 at phases[0].start, line 6 column 5"},
        {"null list", with_head("phases: ~\n"), "invalid type: unit value, expected a sequence at phases, line 4 column 9"},
        {"quoted empty list", with_head("phases: ''\n"), "invalid type: string \"\", expected a sequence at phases, line 4 column 9"},
        {"null record", with_head("phases: [null]\n"),
         "invalid type: unit value, expected struct PhaseDef at phases[0], line 4 column 10"},

        // color.
        {"color with three numbers", overlay_with_color("[1, 1, 1]"),
         "invalid length 3, expected an array of length 4 at text_overlays[0].color, line 5 column 13"},
        {"color with five numbers", overlay_with_color("[1, 1, 1, 1, 1]"),
         "invalid length 5, expected sequence of 4 elements at text_overlays[0].color, line 5 column 13"},
        {"color with five entries, the fifth not a number", overlay_with_color("[1, 1, 1, 1, x]"),
         "invalid length 5, expected sequence of 4 elements at text_overlays[0].color, line 5 column 13"},
        {"color left empty", overlay_with_color(""),
         "invalid length 0, expected an array of length 4 at text_overlays[0].color, line 5 column 6"},
        {"color as a scalar", overlay_with_color("red"),
         "invalid type: string \"red\", expected an array of length 4 at text_overlays[0].color, line 5 column 13"},
        {"color entry not a number", overlay_with_color("[1, '0.5', 1]"),
         "invalid type: string \"0.5\", expected f32 at text_overlays[0].color[1], line 5 column 17"},

        // Aliases: the position is where the alias stands, the path where it is used.
        {"alias to a quoted number", with_head("x: &ten \"10\"\nphases: [{name: a, start: *ten}]\n"),
         "invalid type: string \"10\", expected f32 at phases[0].start, line 5 column 27"},
        {"error inside an aliased pass",
         with_head("p: &p {type: t, inputs: []}\nphases: [{name: a, start: 0, " + phase_times +
                   ", passes: [*p]}]\n"),
         "missing field `shader` at phases[0].passes[0], line 5 column 77"},

        // Tracks and tempo.
        {"tracks as a mapping", with_head("phases: []\ntracks: {kick: []}\n"),
         "invalid type: map, expected a sequence at tracks, line 5 column 9"},
        {"track as a scalar", with_head("phases: []\ntracks: [kick]\n"),
         "invalid type: string \"kick\", expected struct TrackDef at tracks[0], line 5 column 10"},
        {"track without a name", with_head("phases: []\ntracks: [{keys: []}]\n"),
         "missing field `name` at tracks[0], line 5 column 10"},
        {"keys as a scalar", with_head("phases: []\ntracks: [{name: a, keys: 3}]\n"),
         "invalid type: integer `3`, expected a sequence at tracks[0].keys, line 5 column 26"},
        {"key as a sequence", with_head("phases: []\ntracks: [{name: a, keys: [[1]]}]\n"),
         "invalid type: sequence, expected struct TrackKeyDef at tracks[0].keys[0], line 5 column 27"},
        {"key without a value", with_head("phases: []\ntracks:\n  - name: a\n    keys:\n      - time: 1\n"),
         "missing field `value` at tracks[0].keys[0], line 8 column 9"},
        {"key time in quotes", with_head("phases: []\ntracks: [{name: a, keys: [{time: '1', value: 0}]}]\n"),
         "invalid type: string \"1\", expected f32 at tracks[0].keys[0].time, line 5 column 34"},
        {"unknown mode", with_head("phases: []\ntracks: [{name: a, keys: [{time: 1, value: 0, interpolation: Step}]}]\n"),
         "unknown variant `Step`, expected one of `step`, `linear`, `smooth`, `ramp` at "
         "tracks[0].keys[0].interpolation, line 5 column 62"},
        {"mode left empty", with_head("phases: []\ntracks: [{name: a, keys: [{time: 1, value: 0, interpolation: }]}]\n"),
         "unknown variant ``, expected one of `step`, `linear`, `smooth`, `ramp` at "
         "tracks[0].keys[0].interpolation, line 5 column 47"},
        {"mode as a sequence", with_head("phases: []\ntracks: [{name: a, keys: [{time: 1, value: 0, interpolation: [step]}]}]\n"),
         "invalid type: sequence, expected enum TrackInterpolation at tracks[0].keys[0].interpolation, "
         "line 5 column 62"},
        {"bpm in quotes", with_head("phases: []\nbpm: \"120\"\n"),
         "invalid type: string \"120\", expected f32 at bpm, line 5 column 6"},
        {"beat offset as a sequence", with_head("phases: []\nbeat_offset: [0]\n"),
         "invalid type: sequence, expected f32 at beat_offset, line 5 column 14"},
        {"two bpm keys", with_head("phases: []\nbpm: 1\nbpm: 2\n"),
         "duplicate field `bpm` at <root>, line 6 column 1"},

        // The first problem in document order wins.
        {"type error before a later missing field", with_head("phases: [{start: x}]\n"),
         "invalid type: string \"x\", expected f32 at phases[0].start, line 4 column 18"},

        // Documents and syntax.
        {"empty text", "", "no YAML document at line 1 column 1"},
        {"only a comment", "# nothing here\n", "no YAML document at line 2 column 1"},
        {"two documents", with_head("phases: []\n---\nmusic: other\n"), "unexpected second YAML document at line 5 column 1"},
        {"two documents, the second broken", with_head("phases: []\n---\n[\n"),
         "unexpected second YAML document at line 5 column 1"},
        {"syntax error", "music: a: b\n", "illegal map value at line 1 column 9"},
        {"unclosed flow sequence", with_head("phases: [\n"), "end of sequence flow not found at line 5 column 1"},
        {"alias without anchor", "music: *nowhere\n", "the referenced anchor is not defined at line 1 column 8"},
        {"deep nesting", "music: " + std::string(100000, '['), "YAML nesting too deep at line 1 column 257"},
    };
    // The error text is compared whole, and no case may return a scene alongside its error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneParseResult result = parse_scene(c.text);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.scene.has_value());
    }
}

// What was found, as the message names it: YAML's core schema for plain scalars, any quoted or
// tagged scalar is a string.
TEST(Scene, ErrorsDescribeWhatWasFound) {
    struct Case {
        std::string value;
        std::string found;
    };
    const std::vector<Case> cases = {
        {"~", "unit value"},
        {"null", "unit value"},
        {"NULL", "unit value"},
        {"true", "boolean `true`"},
        {"False", "boolean `false`"},
        {"10", "integer `10`"},
        {"-3", "integer `-3`"},
        {"0x1F", "integer `0x1F`"},
        {"0o17", "integer `0o17`"},
        {"1.5", "floating point `1.5`"},
        {"-.inf", "floating point `-.inf`"},
        {"99999999999999999999", "floating point `99999999999999999999`"},
        {"1e400", "string \"1e400\""},
        {"--1", "string \"--1\""},
        {"yes", "string \"yes\""},
        {"\"10\"", "string \"10\""},
        {"'true'", "string \"true\""},
        {"!!str 10", "string \"10\""},
        {"! 10", "string \"10\""},
        {"!!float 1.5", "string \"1.5\""},
        {"\"say \\\"hi\\\"\\n\\\\ \\x01\"", "string \"say \\\"hi\\\"\\n\\\\ \\u{1}\""},
        {"|\n  block\n", "string \"block\\n\""},
        {"{}", "map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const SceneParseResult result = parse_scene(with_head("phases: " + c.value + "\n"));
        EXPECT_THAT(result.error, ::testing::StartsWith("invalid type: " + c.found + ", expected a sequence at phases, "));
    }
}

// Past f32 but within f64, a value rounds to the nearest f32 or to infinity. Past f64, a value is
// rejected: 0.01e311 is 1e309 and fails like 1e400, while 1e300 becomes infinity. 16777217 needs
// 25 significant bits, and f32 keeps 24, so it rounds to 16777216. Only the YAML spellings of
// infinity and NaN count; "inf" and "nan" are rejected.
TEST(Scene, F32Syntax) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case {
        std::string text;
        std::optional<float> value;  // absent: not a number
    };
    const std::vector<Case> cases = {
        {"3", 3.0f},
        {"-0.25", -0.25f},
        {"1e3", 1000.0f},
        {"+2.5", 2.5f},
        {"1E-2", 0.01f},
        {"2.5e+1", 25.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"-.5", -0.5f},
        {"007", 7.0f},
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"99999999999999999999", 1e20f},
        {".inf", kInf},
        {".Inf", kInf},
        {".INF", kInf},
        {"+.inf", kInf},
        {"-.inf", -kInf},
        {"-.Inf", -kInf},
        {"-.INF", -kInf},
        // Within f64 but past f32: rounded to the nearest f32, which past half a step beyond
        // the largest finite one is infinity.
        {"3.4028235e38", kMax},
        {"3.4028235677e38", kMax},
        {"3.4028235678e38", kInf},
        {"1e300", kInf},
        {"-1e300", -kInf},
        // Below f64's smallest: the nearest f64 is zero.
        {"1e-400", 0.0f},
        {"1e-45", 1e-45f},
        {"0e99999", 0.0f},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"0.01e311", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"0x10", std::nullopt},
        {"1_000", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"+.nan", std::nullopt},
        {"-.nan", std::nullopt},
        {".NaN.", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"e3", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<float> value = parse_f32(c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_EQ(*value, *c.value);
            // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign bit is compared separately.
            EXPECT_EQ(std::signbit(*value), std::signbit(*c.value));
        }
    }
    // A value too small even for f64 becomes zero but keeps its minus sign.
    const std::optional<float> negative_zero = parse_f32("-1e-400");
    ASSERT_TRUE(negative_zero.has_value());
    EXPECT_EQ(*negative_zero, 0.0f);
    EXPECT_TRUE(std::signbit(*negative_zero));
    // NaN never equals itself, so these cases use isnan. value_or(0.0f) makes a missing result
    // fail, because 0 is not NaN.
    for (std::string_view nan : {".nan", ".NaN", ".NAN"}) {
        SCOPED_TRACE(nan);
        EXPECT_TRUE(std::isnan(parse_f32(nan).value_or(0.0f)));
    }
}

// The f32 rules seen through a whole scene: plain scalars only.
TEST(Scene, F32FieldsTakePlainScalarsOnly) {
    struct Case {
        std::string value;
        std::string error;  // empty: loads
    };
    const std::vector<Case> cases = {
        {"10", ""},
        {".inf", ""},
        {"\"10\"", "invalid type: string \"10\", expected f32"},
        {"'1.5'", "invalid type: string \"1.5\", expected f32"},
        {"1e400", "invalid type: string \"1e400\", expected f32"},
        {"--1", "invalid type: string \"--1\", expected f32"},
        {"0x10", "invalid type: integer `0x10`, expected f32"},
        {"true", "invalid type: boolean `true`, expected f32"},
        {"~", "invalid type: unit value, expected f32"},
        {"[1]", "invalid type: sequence, expected f32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const SceneParseResult result = parse_scene(
            "music: m\ntext_overlays: []\nphases: []\npost_processing: [{time: 0, effect1: 1, effect2: " + c.value + "}]\n");
        if (c.error.empty()) {
            EXPECT_EQ(result.error, "");
        } else {
            EXPECT_EQ(result.error, c.error + " at post_processing[0].effect2, line 4 column 50");
        }
    }
}

// Anchors that refer to each other stand for far more data than the file holds; reading it all
// would exhaust memory, so the reader stops with an error instead.
TEST(Scene, AliasExpansionIsBounded) {
    // The string s holds 1000 characters, and the list i repeats it 101 times, about 101 KB. Each
    // pass carries i, and ps holds 101 passes, about 10 MB. The phases list repeats that 1001
    // times, about 10 GB. The unused root keys are skipped without expansion, so the bound is
    // crossed while reading phases, which is why the error path starts with "phases[".
    std::string text = with_head("s: &s " + std::string(1000, 'x') + "\ni: &i [");
    for (int i = 0; i < 100; ++i) text += "*s, ";
    text += "*s]\np: &p {type: t, shader: s, inputs: *i}\nps: &ps [";
    for (int i = 0; i < 100; ++i) text += "*p, ";
    text += "*p]\nph: &ph {name: n, start: 0, duration: 1, fade_in: 0, fade_out: 0, passes: *ps}\nphases: [";
    for (int i = 0; i < 1000; ++i) text += "*ph, ";
    text += "*ph]\n";
    const SceneParseResult result = parse_scene(text);
    EXPECT_FALSE(result.scene.has_value());
    EXPECT_THAT(result.error, ::testing::StartsWith("aliases expand to more than 16 MiB at phases["));
}

// Bytes that are not UTF-8 text (the asset store lets none through, the parser must still cope):
// NUL and EOT bytes, invalid sequences, UTF-16.
TEST(Scene, BytesThatAreNotTextGiveAnErrorOrAScene) {
    const std::vector<std::string> cases = {
        std::string("\0\rAmusi\x17\0:", 10),
        "music: \xff\xfe\npost_processing: ~\n",
        std::string("\xff\xfem\0:\0 \0x\0\n\0", 12),
        "\x04music: m\n",
        "music: m\x04\n: ~",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const SceneParseResult result = parse_scene(text);
        // The only requirement is exactly one outcome: either a scene with an empty error, or no
        // scene with an error.
        EXPECT_NE(result.scene.has_value(), !result.error.empty());
    }
}

// Each test gets its own temporary folder. write_scene puts the text at assets/scene.yml inside
// it, and store() builds a new store from the folder on each call, so it sees everything written
// before that call.
class LoadScene : public ::testing::Test {
protected:
    void write_scene(std::string_view text) const {
        write_text_file(root_.path() / "assets" / "scene.yml", text);
    }
    AssetStore store() const { return AssetStore::from_directory(root_.path()); }

    TempFolder root_;
};

TEST_F(LoadScene, ReturnsTheParsedScene) {
    write_scene(kExampleScene);
    EXPECT_EQ(load_scene(store()), example_records());
}

TEST_F(LoadScene, AbsentSceneThrowsItsMessage) {
    // With no file written, load_scene throws, and its message must be exactly the read failure.
    EXPECT_EQ(error_of([&] { load_scene(store()); }), "Failed to read scene.yml");
}

TEST_F(LoadScene, SceneThatIsNotUtf8ThrowsItsMessage) {
    write_scene("music: \xff\n");
    // A file that is not UTF-8 fails with the same read message as an absent file, so it never
    // reaches the parser.
    EXPECT_EQ(error_of([&] { load_scene(store()); }), "Failed to read scene.yml");
}

TEST_F(LoadScene, ParseErrorThrowsItsDescription) {
    write_scene(with_head("phases:\n  - name: a\n    Start: 0\n"));
    EXPECT_EQ(error_of([&] { load_scene(store()); }),
              "Failed to parse scene.yml: missing field `start` at phases[0], line 5 column 5");
}

}  // namespace
