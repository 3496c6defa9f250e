// An AssetStore over files given in memory, each packed exactly as the build packs the demo's
// assets, for tests and benchmarks that build the renderer from a scene of their own. The store
// borrows its blobs, so this object keeps them for as long as it lives; it is not movable.
// Single-threaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/store/asset_store.h"

class PackedAssets {
public:
    PackedAssets() = default;
    PackedAssets(const PackedAssets&) = delete;
    PackedAssets& operator=(const PackedAssets&) = delete;

    // Adds or replaces the file `name`.
    void add(std::string name, std::span<const std::uint8_t> content);
    void add_text(std::string name, std::string_view text);
    // The line map the packer records for a pass shader whose includes it expanded; borrowed.
    void add_line_runs(std::string name, std::span<const ShaderLineRun> runs);

    const AssetStore& store() const { return store_; }

private:
    // Moving a vector keeps its buffer, so growing this list never moves a borrowed blob.
    std::vector<std::vector<std::uint8_t>> blobs_;
    AssetStore store_;
};
