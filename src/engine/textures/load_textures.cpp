#include "engine/textures/load_textures.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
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

// Everything but the upload: nothing when the asset is missing.
std::optional<PreparedImage> prepare_texture(const AssetStore& store, const std::string& name) {
    std::optional<std::vector<uint8_t>> bytes = store.read_bytes(name);
    if (!bytes) return std::nullopt;
    PreparedImage prepared;
    if (std::optional<RgbaImage> image = decode_image(*bytes)) {
        prepared.chain = build_mip_chain(std::move(*image));
    }
    prepared.bytes = std::move(*bytes);
    return prepared;
}

unsigned core_count() { return std::max(1u, std::thread::hardware_concurrency()); }

// Fills the table in the order of `assets`: the entries in `cached` as they are (`cached` is
// empty or one slot per asset, null where the asset is to be loaded), the others from `prepared`,
// which holds exactly those, in order.
// Where the textures go: the device and queue that make and upload them, and the table.
struct TextureDestination {
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    NamedTargets& named_targets;
};

void enter_textures(const std::vector<TextureAsset>& assets,
                    std::vector<std::shared_ptr<CachedImage>> cached, PreparedTextures& prepared,
                    const TextureDestination& destination, const ImageLoad& load) {
    NamedTargets& named_targets = destination.named_targets;
    // One uploader for all of them, so its staging memory serves every texture.
    TextureUploader uploader(destination.device, destination.queue);
    size_t next_prepared = 0;
    for (size_t i = 0; i < assets.size(); ++i) {
        const TextureAsset& asset = assets[i];
        std::shared_ptr<CachedImage> entry = cached.empty() ? nullptr : std::move(cached[i]);
        if (!entry) {
            std::optional<PreparedImage> image = prepared.take(next_prepared++);
            if (!image) continue;
            if (!image->chain && load.undecodable == UndecodableImage::Refuse) {
                throw ContentError(fmt::format(
                    "Texture asset \"{}\" is not an image that can be decoded", asset.name));
            }
            entry = std::make_shared<CachedImage>();
            if (image->chain) entry->view = uploader.upload(asset.file_name, *image->chain);
            if (load.cache != nullptr) {
                load.cache->insert(image_cache_key(asset.name, image->bytes), entry);
            }
        }
        if (entry->view) named_targets.insert_or_assign(asset.file_name, entry->view.share());
        if (load.holds != nullptr) load.holds->push_back(std::move(entry));
    }
}

}  // namespace

std::string image_cache_key(std::string_view asset_name, std::span<const std::uint8_t> bytes) {
    std::string key(asset_name);
    key += '\0';
    key.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return key;
}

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
#if defined(__EMSCRIPTEN__)
    // The page has no threads (no shared memory): take() decodes each image in place.
    worker_count = 0;
#endif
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

std::optional<PreparedImage> PreparedTextures::take(size_t index) {
    if (keep_ && kept_.size() == assets_.size()) return kept_[index];
    // Rather than wait, the caller prepares the images no worker has started, up to this one;
    // the ones after it stay for the workers while the caller uploads.
    for (size_t i = next_; i <= index;) {
        if (next_.compare_exchange_weak(i, i + 1)) prepare(i++);
    }
    std::optional<PreparedImage> image = futures_[index].get();
    if (keep_) kept_.push_back(image);
    return image;
}

void load_textures(const AssetStore& store, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, const ImageLoad& load) {
    const std::vector<TextureAsset> assets = collect_texture_assets(store);

    // Cached entries go in at their place in the enumeration order, so a later asset with the
    // same file name still replaces an earlier one, as in a load without a cache.
    std::vector<std::shared_ptr<CachedImage>> cached(assets.size());
    std::vector<TextureAsset> to_decode;
    for (size_t i = 0; i < assets.size(); ++i) {
        if (load.cache != nullptr) {
            const std::optional<std::vector<std::uint8_t>> bytes =
                store.read_bytes(assets[i].name);
            if (bytes) cached[i] = load.cache->find(image_cache_key(assets[i].name, *bytes));
            if (cached[i]) continue;
        }
        to_decode.push_back(assets[i]);
    }

    // The calling thread decodes as well, in take().
    const auto worker_count =
        static_cast<unsigned>(std::min<size_t>(core_count() - 1, to_decode.size()));
    PreparedTextures prepared(store, std::move(to_decode), worker_count);
    enter_textures(assets, std::move(cached), prepared, {device, queue, named_targets}, load);
}

void load_textures(PreparedTextures& prepared, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, const ImageLoad& load) {
    enter_textures(prepared.assets(), {}, prepared, {device, queue, named_targets}, load);
}
