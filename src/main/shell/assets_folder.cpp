#include "main/shell/assets_folder.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "main/base/utf8_path.h"
#include "main/store/asset_store.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSceneName = "assets/scene.yml";

}  // namespace

AssetsFolderCheck check_assets_folder(std::string_view dir) {
    const fs::path root = path_from_utf8(dir);
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        return {AssetsFolderState::missing,
                fmt::format("Error: no folder '{}' for '--assets'.", dir)};
    }
    // Looked up by the store's own rules, so "Scene.yml" or a link out of the folder is no scene.
    if (!AssetStore::from_directory(root).read_bytes(kSceneName)) {
        return {AssetsFolderState::without_scene,
                fmt::format("Failed to read scene.yml: no file '{}'",
                            utf8_from_path(root / path_from_utf8(kSceneName)))};
    }
    return {};
}
