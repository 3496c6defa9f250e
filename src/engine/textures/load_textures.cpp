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
#include "main/base/content_error.h"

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
            throw ContentError(
                fmt::format("Texture asset \"{}\" does not end in a file name", name));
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

bool was_changed(const ImageReuse* reuse, const std::string& asset) {
    return reuse != nullptr &&
           std::find(reuse->changed.begin(), reuse->changed.end(), asset) != reuse->changed.end();
}

// A reference of the earlier call's view for `asset`, or nothing when it must be loaded again.
GpuTextureView reusable_view(const ImageReuse* reuse, const std::string& asset) {
    if (reuse == nullptr || reuse->previous == nullptr || was_changed(reuse, asset)) return {};
    const auto found = reuse->previous->find(asset);
    if (found == reuse->previous->end()) return {};
    wgpuTextureViewAddRef(found->second.get());
    return GpuTextureView{found->second.get()};
}

}  // namespace

void load_textures(const AssetStore& store, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, NamedTargets* loaded, const ImageReuse* reuse) {
    const std::vector<TextureAsset> assets = collect_texture_assets(store);

    // One uploader for all of them, so its staging memory serves every texture.
    TextureUploader uploader(device, queue);
    const auto enter = [&](const TextureAsset& asset, GpuTextureView view) {
        if (loaded != nullptr) {
            wgpuTextureViewAddRef(view.get());
            loaded->insert_or_assign(asset.name, GpuTextureView{view.get()});
        }
        named_targets.insert_or_assign(asset.file_name, std::move(view));
    };
    const auto install = [&](const TextureAsset& asset, const std::optional<MipChain>& chain) {
        if (chain) {
            enter(asset, uploader.upload(asset.file_name, *chain));
        } else if (was_changed(reuse, asset.name) && store.read_bytes(asset.name)) {
            // An author just saved this file: a picture that silently turned into the black
            // dummy would hide the mistake, so the reload is refused instead.
            throw ContentError(fmt::format(
                "Texture asset \"{}\" is not an image that can be decoded", asset.name));
        }
    };

    // Taken-over views go in at their place in the enumeration order, so a later asset with
    // the same file name still replaces an earlier one, as in a full load.
    std::vector<GpuTextureView> taken(assets.size());
    std::vector<TextureAsset> to_decode;
    for (size_t i = 0; i < assets.size(); ++i) {
        taken[i] = reusable_view(reuse, assets[i].name);
        if (!taken[i]) {
            to_decode.push_back(assets[i]);
        }
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto worker_count = static_cast<unsigned>(std::min<size_t>(cores, to_decode.size()));
    std::optional<PreparedTextures> prepared;
    if (worker_count > 1) prepared.emplace(store, to_decode, worker_count);
    size_t next_decoded = 0;
    for (size_t i = 0; i < assets.size(); ++i) {
        if (taken[i]) {
            enter(assets[i], std::move(taken[i]));
            continue;
        }
        const size_t k = next_decoded++;
        install(assets[i], prepared ? prepared->take(k) : prepare_texture(store, assets[i].name));
    }
}
