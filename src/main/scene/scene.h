// src/main/scene, the scene description: this header holds the records and load_scene (defined
// in scene_load.cpp; the record reader is scene.cpp). Underneath, yaml_tree turns yaml-cpp's
// events into a small tree and yaml_scalar gives plain scalars their meaning.
// Layer: the floor. May include src/main/base and store; nothing above the floor.
//
// The scene description: plain records read from "assets/scene.yml", in file order, never
// changed after loading. Loading checks structure and value types only: nothing is range-tested,
// sorted or derived. yaml-cpp stays behind this boundary.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AssetStore;

// Times are seconds of demo time (the music's playing position) throughout.

// One point of the post-processing curve, which is linear between points.
struct PostEffectKeyframe {
    float time = 0.0f;     // seconds of demo time
    // Unitless shader parameters at `time`: effect1 reaches the pass shaders and the copy to the
    // window, effect2 only the copy.
    float effect1 = 0.0f;
    float effect2 = 0.0f;

    friend bool operator==(const PostEffectKeyframe&, const PostEffectKeyframe&) = default;
};

struct TextOverlayDef {
    std::string text;
    float start = 0.0f;  // seconds: visible from here
    float end = 0.0f;    // seconds: not drawn after this
    float x = 0.0f;      // left edge, as a fraction of the picture's width (0 left, 1 right)
    float y = 0.0f;      // top edge, as a fraction of the picture's height (0 top, 1 bottom)
    float size = 0.0f;   // font size in pixels for a picture 1080 lines high
    std::array<float, 4> color{};  // red, green, blue, opacity, each 0 to 1
    float fade_in = 0.0f;   // seconds of fade after `start`
    float fade_out = 0.0f;  // seconds of fade before `end`

    friend bool operator==(const TextOverlayDef&, const TextOverlayDef&) = default;
};

struct PassDef {
    // "buffer" renders into its own buffer named `id`; anything else into the main target.
    std::string type;
    std::string id;      // empty when the scene leaves it out
    std::string shader;  // file name under "assets/shaders/"
    std::vector<std::string> inputs;  // image file names or buffer ids, in binding order

    friend bool operator==(const PassDef&, const PassDef&) = default;
};

struct PhaseDef {
    std::string name;
    float start = 0.0f;     // seconds
    float duration = 0.0f;  // seconds: the phase covers [start, start + duration)
    float fade_in = 0.0f;   // seconds
    float fade_out = 0.0f;  // seconds
    std::vector<PassDef> passes;

    friend bool operator==(const PhaseDef&, const PhaseDef&) = default;
};

// How a track's value runs from one key to the next: the fraction f of the way between them is
// shaped before the values are blended (step: 0, linear: f, smooth: f²(3 - 2f), ramp: f²).
enum class TrackInterpolation { Step, Linear, Smooth, Ramp };

// One key of a track: the value at `time`, and how it runs toward the next key in the list.
struct TrackKeyDef {
    float time = 0.0f;   // seconds of demo time
    float value = 0.0f;  // passed to the shaders as it is
    TrackInterpolation interpolation = TrackInterpolation::Linear;

    friend bool operator==(const TrackKeyDef&, const TrackKeyDef&) = default;
};

// A named keyframed value every pass can read (texel i of the "tracks" input is the i-th track).
struct TrackDef {
    std::string name;
    std::vector<TrackKeyDef> keys;  // empty when the scene leaves it out: the track is 0

    friend bool operator==(const TrackDef&, const TrackDef&) = default;
};

struct SceneConfig {
    std::string music;  // asset name of the soundtrack
    std::vector<PostEffectKeyframe> post_processing;
    std::vector<TextOverlayDef> text_overlays;
    std::vector<PhaseDef> phases;
    // Optional: empty, and no tempo, when the scene leaves them out.
    std::vector<TrackDef> tracks;
    float bpm = 0.0f;          // beats per minute; zero or below means the music has no tempo
    float beat_offset = 0.0f;  // seconds of demo time at which beat 0 falls

    friend bool operator==(const SceneConfig&, const SceneConfig&) = default;
};

// Either a scene or the description of the first problem (the problem, the value's path from the
// root, line and column counted from 1), without the "Failed to parse scene.yml: " prefix:
//   invalid type: string "10", expected f32 at phases[0].start, line 7 column 12
//   missing field `music` at <root>, line 1 column 1
//   unknown variant `Step`, expected one of `step`, `linear`, `smooth`, `ramp` at tracks[0].keys[1].interpolation, line 9 column 22
// A problem with the YAML itself has no path: "illegal map value at line 3 column 9".
struct SceneParseResult {
    std::optional<SceneConfig> scene;
    std::string error;
};

// Pure: parses the text of a scene file.
SceneParseResult parse_scene(std::string_view yaml_text);

// Reads "assets/scene.yml" and parses it; stops the program with "Failed to read scene.yml" or
// "Failed to parse scene.yml: <description>" on failure.
SceneConfig load_scene(const AssetStore& assets);
// The same without stopping: the scene, or the message load_scene would stop with.
SceneParseResult try_load_scene(const AssetStore& assets);
