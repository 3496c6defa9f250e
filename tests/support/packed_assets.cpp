/*
 * Packs each added file with the build's packer and asset key, keeps the packed bytes in blobs_,
 * and registers them in the store under the given name; line runs go straight to the store.
 */
#include "support/packed_assets.h"

#include <utility>

#include "asset_packer/pack_asset.h"

void PackedAssets::add(std::string name, std::span<const std::uint8_t> content) {
    blobs_.push_back(pack_asset(content, asset_key()));
    store_.insert(std::move(name), blobs_.back());
}

void PackedAssets::add_text(std::string name, std::string_view text) {
    add(std::move(name),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PackedAssets::add_line_runs(std::string name, std::span<const ShaderLineRun> runs) {
    store_.insert_line_runs(std::move(name), runs);
}
