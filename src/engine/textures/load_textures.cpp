#include "engine/textures/load_textures.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/textures/image_decode.h"
#include "engine/textures/mip_chain.h"
#include "engine/textures/texture_name.h"
#include "engine/textures/texture_upload.h"
#include "main/base/fatal.h"

namespace {

using MipChain = std::vector<RgbaImage>;

struct TextureAsset {
    std::string name;
    std::string file_name;
};

std::vector<TextureAsset> collect_texture_assets(const AssetStore& store) {
    std::vector<TextureAsset> assets;
    for (std::string& name : store.names()) {
        if (!name.starts_with(kTextureAssetPrefix)) continue;
        const std::optional<std::string_view> file_name = texture_file_name(name);
        if (!file_name) {
            fatal(fmt::format("Texture asset \"{}\" does not end in a file name", name));
        }
        std::string key(*file_name);
        assets.push_back({std::move(name), std::move(key)});
    }
    return assets;
}

// Everything but the upload: nothing when the asset is missing or is no image we can decode.
std::optional<MipChain> prepare_texture(const AssetStore& store, const std::string& name) {
    const std::optional<std::vector<uint8_t>> bytes = store.read_bytes(name);
    if (!bytes) return std::nullopt;
    std::optional<RgbaImage> image = decode_image(*bytes);
    if (!image) return std::nullopt;
    return build_mip_chain(std::move(*image));
}

// Workers take the assets in order from a shared counter, so the chains tend to finish in the
// order the calling thread uploads them and the uploads overlap the remaining decodes.
class PreparedTextures {
public:
    PreparedTextures(const AssetStore& store, const std::vector<TextureAsset>& assets,
                     unsigned worker_count)
        : store_(store), assets_(assets), promises_(assets.size()) {
        futures_.reserve(assets.size());
        for (auto& promise : promises_) futures_.push_back(promise.get_future());
        workers_.reserve(worker_count);
        for (unsigned i = 0; i < worker_count; ++i) workers_.emplace_back([this] { work(); });
    }

    std::optional<MipChain> take(size_t index) { return futures_[index].get(); }

private:
    void work() {
        for (size_t i = next_++; i < assets_.size(); i = next_++) {
            try {
                promises_[i].set_value(prepare_texture(store_, assets_[i].name));
            } catch (...) {
                promises_[i].set_exception(std::current_exception());
            }
        }
    }

    const AssetStore& store_;
    const std::vector<TextureAsset>& assets_;
    std::vector<std::promise<std::optional<MipChain>>> promises_;
    std::vector<std::future<std::optional<MipChain>>> futures_;
    std::atomic<size_t> next_{0};
    std::vector<std::jthread> workers_;  // last: joined before the promises go
};

}  // namespace

void load_textures(const AssetStore& store, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets) {
    const std::vector<TextureAsset> assets = collect_texture_assets(store);

    // One uploader for all of them, so its staging memory serves every texture.
    TextureUploader uploader(device, queue);
    const auto install = [&](const TextureAsset& asset, const std::optional<MipChain>& chain) {
        if (!chain) return;
        named_targets.insert_or_assign(asset.file_name, uploader.upload(asset.file_name, *chain));
    };

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto worker_count = static_cast<unsigned>(std::min<size_t>(cores, assets.size()));
    if (worker_count <= 1) {
        for (const TextureAsset& asset : assets) install(asset, prepare_texture(store, asset.name));
        return;
    }
    PreparedTextures prepared(store, assets, worker_count);
    for (size_t i = 0; i < assets.size(); ++i) install(assets[i], prepared.take(i));
}
