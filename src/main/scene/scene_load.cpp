// load_scene: the scene asset read from the store and parsed; any failure ends the program.
// try_load_scene: the same, reporting the failure instead (authoring mode reloads the scene).
// Kept apart from parse_scene so the parser and its tests stand without the asset store.
#include "main/store/asset_store.h"
#include "main/base/error.h"
#include "main/scene/scene.h"

SceneParseResult try_load_scene(const AssetStore& assets) {
    std::optional<std::string> text = assets.read_text("assets/scene.yml");
    if (!text) return {std::nullopt, "Failed to read scene.yml"};
    SceneParseResult parsed = parse_scene(*text);
    if (!parsed.scene) parsed.error = "Failed to parse scene.yml: " + parsed.error;
    return parsed;
}

SceneConfig load_scene(const AssetStore& assets) {
    SceneParseResult loaded = try_load_scene(assets);
    if (!loaded.scene) throw Error(loaded.error);
    return std::move(*loaded.scene);
}
