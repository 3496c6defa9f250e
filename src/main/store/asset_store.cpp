#include "main/store/asset_store.h"

#include <algorithm>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "main/store/asset_directory.h"
#include "main/base/error.h"
#include "main/store/utf8.h"

#ifndef LUMOX_ASSET_KEY_HEX
#error "LUMOX_ASSET_KEY_HEX must carry the build's asset key (the LUMOX_ASSET_KEY cache setting)"
#endif

namespace {

// Checked here at compile time as well as by CMake, so a bad key can never reach a running
// program as an empty one.
constexpr std::optional<AssetKey> kBuildAssetKey = parse_asset_key(LUMOX_ASSET_KEY_HEX);
static_assert(kBuildAssetKey.has_value(), "LUMOX_ASSET_KEY must be exactly 60 hex digits");

// Callers may spell names the Windows way; backslash is the only thing we forgive.
std::string with_forward_slashes(std::string_view name) {
    std::string copy(name);
    std::replace(copy.begin(), copy.end(), '\\', '/');
    return copy;
}

}  // namespace

const AssetKey& asset_key() {
    static constexpr AssetKey kKey = *kBuildAssetKey;
    return kKey;
}

AssetStore AssetStore::from_directory(std::filesystem::path root) {
    AssetStore store;
    store.root_ = std::move(root);
    return store;
}

void AssetStore::insert(std::string name, std::span<const std::uint8_t> blob) {
    blobs_.insert_or_assign(std::move(name), blob);
}

std::optional<std::vector<std::uint8_t>> AssetStore::read_bytes(std::string_view name) const {
    const std::string key = with_forward_slashes(name);
    // Absent is for missing or damaged files only; running out of memory ends the program.
    try {
        if (root_) {
            return read_file_under(*root_, key);
        }
        const auto entry = blobs_.find(key);
        if (entry == blobs_.end()) {
            return std::nullopt;
        }
        return unpack_blob(entry->second, asset_key());
    } catch (const std::bad_alloc&) {
        throw Error(fmt::format("Out of memory while reading asset {}", key));
    }
}

std::optional<std::string> AssetStore::read_text(std::string_view name) const {
    std::optional<std::vector<std::uint8_t>> bytes = read_bytes(name);
    if (!bytes || !is_valid_utf8(*bytes)) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

void AssetStore::insert_line_runs(std::string name, std::span<const ShaderLineRun> runs) {
    line_runs_.insert_or_assign(std::move(name), runs);
}

std::span<const ShaderLineRun> AssetStore::line_runs(std::string_view name) const {
    if (root_) return {};
    const auto entry = line_runs_.find(with_forward_slashes(name));
    return entry == line_runs_.end() ? std::span<const ShaderLineRun>() : entry->second;
}

std::vector<std::string> AssetStore::names() const {
    if (root_) {
        return list_files_under(*root_);
    }
    std::vector<std::string> names;
    names.reserve(blobs_.size());
    for (const auto& entry : blobs_) {
        names.push_back(entry.first);
    }
    return names;
}
