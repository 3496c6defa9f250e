// The image textures kept across authoring reloads, by asset name and the file's bytes (see
// image_cache_key), so a reload takes a view again only for the very bytes it was made from, also
// when a file goes back to an earlier version. A file that did not decode is kept too, without a
// view, so that it is neither decoded again nor mistaken for a file the author has just saved.
// See load_textures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/gpu/gpu_handle.h"
#include "main/base/shared_cache.h"

struct CachedImage {
    GpuTextureView view;  // empty: the bytes are no image we decode
};

using ImageCache = SharedCache<std::string, CachedImage>;

// The asset name, a NUL (which no name holds) and the file's bytes.
std::string image_cache_key(std::string_view asset_name, std::span<const std::uint8_t> bytes);

// What a load does with an image whose bytes are not those of its cache entry (a file saved or
// added since the cache was filled) and do not decode.
enum class UndecodableImage {
    Skip,    // as at start-up: the name gets no entry
    Refuse,  // an authoring reload: a picture that silently turned into the dummy would hide the
             // author's mistake, so ContentError is thrown instead
};
