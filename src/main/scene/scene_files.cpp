/*
 * Checks a scene's file references against a set of asset names and returns one located message
 * per missing file. The text is parsed twice: parse_scene gives the typed scene, used only to
 * collect the ids of buffer passes, while the raw YAML tree supplies each referenced scalar with
 * its position. Texture inputs are matched by bare file name against every asset under the texture
 * folder.
 */
#include "main/scene/scene_files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "main/scene/scene.h"
#include "main/scene/yaml_tree.h"

namespace {

// where() puts this path before every position, whatever text the caller passed in.
constexpr std::string_view kScenePath = "assets/scene.yml";
// Shader names are appended directly, so this prefix keeps its trailing slash: "glow.wgsl" becomes
// "assets/shaders/glow.wgsl".
constexpr std::string_view kShaderFolder = "assets/shaders/";
constexpr std::string_view kTextureFolder = "assets/textures";

// The value of `key` in a mapping node, aliases resolved; nothing when the key is absent. The
// scene has parsed, so a key appears at most once and every value has its record's shape.
const YamlNode* value_of(const YamlDocument& document, const YamlNode& mapping,
                         std::string_view key) {
    if (mapping.kind != YamlKind::Mapping) return nullptr;
    // Keys sit at even child positions and their values at the next odd one; the i + 1 bound never
    // reads past the last child.
    for (std::size_t i = 0; i + 1 < mapping.children.size(); i += 2) {
        if (document.resolve(mapping.children[i]).text == key) {
            return &document.resolve(mapping.children[i + 1]);
        }
    }
    return nullptr;
}

// A missing or non-sequence node gives an empty list, so callers can pass value_of's result
// straight in without a null check.
std::vector<const YamlNode*> entries_of(const YamlDocument& document, const YamlNode* sequence) {
    std::vector<const YamlNode*> entries;
    if (sequence == nullptr || sequence->kind != YamlKind::Sequence) return entries;
    for (const std::uint32_t child : sequence->children) {
        entries.push_back(&document.resolve(child));
    }
    return entries;
}

bool names_an_image(std::string_view name) {
    // A lowercased copy lets "Photo.JPG" match; the unsigned char cast keeps std::tolower defined
    // for bytes above 0x7f.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.ends_with(".jpg") || lower.ends_with(".jpeg") || lower.ends_with(".png");
}

std::string where(const YamlNode& node) {
    return fmt::format("{}:{}:{}", kScenePath, node.mark.line + 1, node.mark.column + 1);
}

}  // namespace

std::vector<std::string> check_scene_files(std::string_view scene_text,
                                           const std::set<std::string>& asset_names) {
    const SceneParseResult parsed = parse_scene(scene_text);
    // A scene that fails to parse gives exactly one problem, and no file checks run on it.
    if (!parsed.scene) {
        return {fmt::format("{}: Failed to parse scene.yml: {}", kScenePath, parsed.error)};
    }
    const std::optional<YamlDocument> document = parse_yaml_document(scene_text).document;
    if (!document) return {};  // parse_scene read the same text: cannot happen
    const YamlNode& root = document->resolve(document->root);

    std::set<std::string> buffer_ids;
    // An input naming a buffer pass is never reported as a missing image, even if it ends in
    // ".png".
    for (const PhaseDef& phase : parsed.scene->phases) {
        for (const PassDef& pass : phase.passes) {
            if (pass.type == "buffer") buffer_ids.insert(pass.id);
        }
    }
    std::set<std::string> image_file_names;
    for (const std::string& name : asset_names) {
        if (name.starts_with(kTextureFolder)) {
            // Only the part after the last '/' is kept: "assets/textures/sky/day.png" yields
            // "day.png", so any texture of that name in any subfolder satisfies an input
            // "day.png".
            image_file_names.insert(name.substr(name.find_last_of('/') + 1));
        }
    }

    std::vector<std::string> problems;
    if (const YamlNode* music = value_of(*document, root, "music");
        music != nullptr && !asset_names.contains(music->text)) {
        problems.push_back(
            fmt::format("{}: music \"{}\" has no file {}", where(*music), music->text, music->text));
    }
    // Walking the raw tree keeps each scalar's position and yields problems in document order.
    for (const YamlNode* phase : entries_of(*document, value_of(*document, root, "phases"))) {
        for (const YamlNode* pass : entries_of(*document, value_of(*document, *phase, "passes"))) {
            if (const YamlNode* shader = value_of(*document, *pass, "shader")) {
                const std::string name = fmt::format("{}{}", kShaderFolder, shader->text);
                if (!asset_names.contains(name)) {
                    problems.push_back(fmt::format("{}: shader \"{}\" has no file {}",
                                                   where(*shader), shader->text, name));
                }
            }
            for (const YamlNode* input :
                 entries_of(*document, value_of(*document, *pass, "inputs"))) {
                const std::string& name = input->text;
                // "noise.png" with no texture of that name is reported, while "blur" (not an image
                // name) is skipped.
                if (buffer_ids.contains(name) || name == "music" || name == "tracks" ||
                    !names_an_image(name) || image_file_names.contains(name)) {
                    continue;
                }
                problems.push_back(fmt::format("{}: input \"{}\" has no file {}/{}", where(*input),
                                               name, kTextureFolder, name));
            }
        }
    }
    return problems;
}
