// The image textures of the demo: every asset whose name begins with "assets/textures" is
// decoded, given a full mip chain and uploaded as an "rgba8unorm" texture, and a default view of
// it is entered into the named-target table under the asset's file name ("mirelo.jpg").
//
// An asset that cannot be read or decoded is skipped without a word; a name with no file name in
// it (ending in "..") throws ContentError. An entry already in the table under the same file name
// is replaced. GPU failures (an image over the device's size limit) are fatal through the
// device's error handling (an authoring reload catches them in its error scopes).
//
// Called on the main thread while the Engine is built. Reading, decoding and filtering run on
// worker threads when the machine has more than one core; every GPU call stays on the calling
// thread, and the table is filled in the store's enumeration order either way, so the outcome
// does not depend on the threads.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/render/named_targets.h"
#include "engine/gpu/webgpu_api.h"
#include "main/store/asset_store.h"

// Backslashes already turned into "/", as the store spells its names. Compared byte-wise with the
// beginning of each name, so "assets/textures2/x.png" belongs to it as well.
inline constexpr std::string_view kTextureAssetPrefix = "assets/textures";

// An authoring reload's way to skip the decoding of images whose files did not change: the views
// an earlier call made, by asset name, and the asset names whose files changed since.
struct ImageReuse {
    const NamedTargets* previous = nullptr;
    std::span<const std::string> changed;
};

// `loaded`, when given, receives a reference to every image view entered, by asset name, for a
// later call's ImageReuse. With `reuse`, an image in `reuse->previous` whose asset name is not in
// `reuse->changed` is entered as it is; only the others are read and decoded, and one in
// `reuse->changed` that is there but does not decode throws ContentError (the author's save
// went wrong) instead of being skipped.
void load_textures(const AssetStore& store, WGPUDevice device, WGPUQueue queue,
                   NamedTargets& named_targets, NamedTargets* loaded = nullptr,
                   const ImageReuse* reuse = nullptr);
