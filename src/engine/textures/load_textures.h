// The image textures of the demo: every asset whose name begins with "assets/textures" is
// decoded, given a full mip chain and uploaded as an "rgba8unorm" texture, and a default view of
// it is entered into the named-target table under the asset's file name ("mirelo.jpg").
//
// An asset that cannot be read or decoded is skipped without a word; a name with no file name in
// it (ending in "..") throws ContentError. An entry already in the table under the same file name
// is replaced. GPU failures (an image over the device's size limit) go to the device's
// error record (an authoring reload catches them in its error scopes).
//
// With an ImageCache, an image whose file still has the bytes of its cache entry is entered from
// there without being read again into a texture; the others are decoded and uploaded and enter
// the cache. So an authoring reload decodes only the files that changed.
//
// Called on the main thread while the Engine is built. Reading, decoding and filtering need no
// device, so they run on worker threads (PreparedTextures), which start-up sets going before the
// device exists; every GPU call stays on the calling thread, and the table is filled in the
// store's enumeration order either way, so the outcome does not depend on the threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/gpu/named_targets.h"
#include "engine/gpu/webgpu_api.h"
#include "engine/textures/image_cache.h"
#include "engine/textures/rgba_image.h"
#include "main/base/joining_thread.h"
#include "main/store/asset_store.h"

// Backslashes already turned into "/", as the store spells its names. Compared byte-wise with the
// beginning of each name, so "assets/textures2/x.png" belongs to it as well.
inline constexpr std::string_view kTextureAssetPrefix = "assets/textures";

// The optional parts of a load; all null loads every image from its file.
struct ImageLoad {
    ImageCache* cache = nullptr;  // images taken from and kept in
    CacheHolds* holds = nullptr;  // receives every cache entry the table uses
    UndecodableImage undecodable = UndecodableImage::Skip;
};

// One image as the workers leave it: the file's bytes and their mip chain, nothing for bytes
// that are no image we decode.
struct PreparedImage {
    std::vector<std::uint8_t> bytes;
    std::optional<std::vector<RgbaImage>> chain;
};

// The CPU half of loading the images (read, decode, mip chain), under way on worker threads from
// construction: each worker takes the next image in enumeration order, so the chains tend to be
// ready in the order load_textures uploads them and the uploads overlap the remaining decodes;
// the thread taking them decodes too instead of waiting.
// Made and used on one thread; the store must outlive it. Not movable (the workers refer to it).
class PreparedTextures {
public:
    struct Asset {
        std::string name;       // "assets/textures/mirelo.jpg"
        std::string file_name;  // "mirelo.jpg", the table key
    };

    // Every texture asset of `store`, with a worker for every core but one (at least one). A name
    // without a file name is not reported here but by load_textures, at the point of the start-up
    // where a load without a prepared set reports it; nothing is prepared then.
    explicit PreparedTextures(const AssetStore& store);
    // `assets` only, with `worker_count` workers (none: take() prepares each in place).
    PreparedTextures(const AssetStore& store, std::vector<Asset> assets, unsigned worker_count);
    // Workers still busy finish their current image only: a start-up that failed elsewhere does
    // not wait for the rest.
    ~PreparedTextures();

    PreparedTextures(const PreparedTextures&) = delete;
    PreparedTextures& operator=(const PreparedTextures&) = delete;

    // The assets in the store's enumeration order; throws the ContentError of a name without a
    // file name.
    const std::vector<Asset>& assets() const;
    // The image of assets()[index], once it is ready: nothing when the asset cannot be read. Once per index, in increasing order; the caller prepares the images
    // up to this one that no worker has started yet. Once every image was taken with
    // keep_images(), each can be taken again, in the same order, as a copy of what was kept.
    std::optional<PreparedImage> take(std::size_t index);

    // Keeps a copy of every image take() hands out (their mip chains: about 32 MB for the
    // demo), so a later load takes them again instead of decoding (a new device after a lost
    // one). Before the first take.
    void keep_images() { keep_ = true; }

    const AssetStore& store() const { return store_; }

private:
    void start(unsigned worker_count);
    void prepare(std::size_t index);
    void work();

    const AssetStore& store_;
    std::vector<Asset> assets_;
    std::exception_ptr collect_error_;
    std::vector<std::promise<std::optional<PreparedImage>>> promises_;
    std::vector<std::future<std::optional<PreparedImage>>> futures_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    bool keep_ = false;
    std::vector<std::optional<PreparedImage>> kept_;  // with keep_, one per index taken
    std::vector<JoiningThread> workers_;  // last: joined before the promises go
};

void load_textures(const AssetStore& store, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, const ImageLoad& load = {});

// The same with the CPU half already under way in `prepared` for every image: waits for each in
// turn and uploads it. Start-up's path, so nothing comes from a cache (`load.cache` receives them).
void load_textures(PreparedTextures& prepared, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, const ImageLoad& load = {});
