// load_scene: the scene asset read from the store and parsed; any failure ends the program.
// Kept apart from parse_scene so the parser and its tests stand without the asset store.
#include "main/store/asset_store.h"
#include "main/base/fatal.h"
#include "main/scene/scene.h"

SceneConfig load_scene(const AssetStore& assets) {
    std::optional<std::string> text = assets.read_text("assets/scene.yml");
    if (!text) fatal("Failed to read scene.yml");
    SceneParseResult parsed = parse_scene(*text);
    if (!parsed.scene) fatal("Failed to parse scene.yml: " + parsed.error);
    return std::move(*parsed.scene);
}
