#include "engine/textures/load_textures.h"

#include <algorithm>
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
using TextureAsset = PreparedTextures::Asset;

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

unsigned core_count() { return std::max(1u, std::thread::hardware_concurrency()); }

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

// Fills the table in the order of `assets`: the views in `taken` as they are (`taken` is empty
// or one slot per asset), the others from `prepared`, which holds exactly those, in order.
void enter_textures(const AssetStore& store, const std::vector<TextureAsset>& assets,
                    std::vector<GpuTextureView> taken, PreparedTextures& prepared,
                    WGPUDevice device, WGPUQueue queue, NamedTargets& named_targets,
                    NamedTargets* loaded, const ImageReuse* reuse) {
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

    size_t next_prepared = 0;
    for (size_t i = 0; i < assets.size(); ++i) {
        if (!taken.empty() && taken[i]) {
            enter(assets[i], std::move(taken[i]));
            continue;
        }
        install(assets[i], prepared.take(next_prepared++));
    }
}

}  // namespace

PreparedTextures::PreparedTextures(const AssetStore& store) : store_(store) {
    try {
        assets_ = collect_texture_assets(store);
    } catch (const ContentError&) {
        collect_error_ = std::current_exception();
    }
    // One core is left to the calling thread, which has the rest of the start-up to run and
    // joins in when it comes to take the images (see take).
    const unsigned workers = std::max(1u, core_count() - 1);
    start(static_cast<unsigned>(std::min<size_t>(workers, assets_.size())));
}

PreparedTextures::PreparedTextures(const AssetStore& store, std::vector<Asset> assets,
                                   unsigned worker_count)
    : store_(store), assets_(std::move(assets)) {
    start(worker_count);
}

PreparedTextures::~PreparedTextures() { stopping_ = true; }

void PreparedTextures::start(unsigned worker_count) {
    promises_.resize(assets_.size());
    futures_.reserve(assets_.size());
    for (auto& promise : promises_) futures_.push_back(promise.get_future());
    workers_.reserve(worker_count);
    for (unsigned i = 0; i < worker_count; ++i) workers_.emplace_back([this] { work(); });
}

void PreparedTextures::prepare(std::size_t index) {
    try {
        promises_[index].set_value(prepare_texture(store_, assets_[index].name));
    } catch (...) {
        promises_[index].set_exception(std::current_exception());
    }
}

void PreparedTextures::work() {
    for (size_t i = next_++; i < assets_.size() && !stopping_; i = next_++) prepare(i);
}

const std::vector<PreparedTextures::Asset>& PreparedTextures::assets() const {
    if (collect_error_) std::rethrow_exception(collect_error_);
    return assets_;
}

std::optional<MipChain> PreparedTextures::take(size_t index) {
    // Rather than wait, the caller prepares the images no worker has started, up to this one;
    // the ones after it stay for the workers while the caller uploads.
    for (size_t i = next_; i <= index;) {
        if (next_.compare_exchange_weak(i, i + 1)) prepare(i++);
    }
    return futures_[index].get();
}

void load_textures(const AssetStore& store, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, NamedTargets* loaded, const ImageReuse* reuse) {
    const std::vector<TextureAsset> assets = collect_texture_assets(store);

    // Taken-over views go in at their place in the enumeration order, so a later asset with
    // the same file name still replaces an earlier one, as in a full load.
    std::vector<GpuTextureView> taken(assets.size());
    std::vector<TextureAsset> to_decode;
    for (size_t i = 0; i < assets.size(); ++i) {
        taken[i] = reusable_view(reuse, assets[i].name);
        if (!taken[i]) to_decode.push_back(assets[i]);
    }

    // The calling thread decodes as well, in take().
    const auto worker_count =
        static_cast<unsigned>(std::min<size_t>(core_count() - 1, to_decode.size()));
    PreparedTextures prepared(store, std::move(to_decode), worker_count);
    enter_textures(store, assets, std::move(taken), prepared, device, queue, named_targets, loaded,
                   reuse);
}

void load_textures(PreparedTextures& prepared, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, NamedTargets* loaded) {
    enter_textures(prepared.store(), prepared.assets(), {}, prepared, device, queue,
                   named_targets, loaded, nullptr);
}
