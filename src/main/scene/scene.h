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

struct PostEffectKeyframe {
    float time = 0.0f;
    float effect1 = 0.0f;
    float effect2 = 0.0f;

    friend bool operator==(const PostEffectKeyframe&, const PostEffectKeyframe&) = default;
};

struct TextOverlayDef {
    std::string text;
    float start = 0.0f;
    float end = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    std::array<float, 4> color{};
    float fade_in = 0.0f;
    float fade_out = 0.0f;

    friend bool operator==(const TextOverlayDef&, const TextOverlayDef&) = default;
};

struct PassDef {
    std::string type;
    std::string id;  // empty when the scene leaves it out
    std::string shader;
    std::vector<std::string> inputs;

    friend bool operator==(const PassDef&, const PassDef&) = default;
};

struct PhaseDef {
    std::string name;
    float start = 0.0f;
    float duration = 0.0f;
    float fade_in = 0.0f;
    float fade_out = 0.0f;
    std::vector<PassDef> passes;

    friend bool operator==(const PhaseDef&, const PhaseDef&) = default;
};

struct SceneConfig {
    std::string music;
    std::vector<PostEffectKeyframe> post_processing;
    std::vector<TextOverlayDef> text_overlays;
    std::vector<PhaseDef> phases;

    friend bool operator==(const SceneConfig&, const SceneConfig&) = default;
};

// Either a scene or the description of the first problem (the problem, the value's path from the
// root, line and column counted from 1), without the "Failed to parse scene.yml: " prefix:
//   invalid type: string "10", expected f32 at phases[0].start, line 7 column 12
//   missing field `music` at <root>, line 1 column 1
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
