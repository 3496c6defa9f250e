// src/main/store, the asset store: the AssetStore below is the only way in. Under it, the stored
// form of a blob (asset_blob: the key and its XOR, shared with the packer tool), the gzip decoder
// (gzip_member), the authoring folder's loose files (asset_directory) and the UTF-8 check for
// text assets (utf8).
// Layer: the floor. May include src/main/base; nothing above the floor.
//
// AssetStore: the table of compiled-in files, name -> scrambled gzip blob.
//
// Reads unscramble (XOR with the 30-byte asset key), inflate the first gzip member and verify its
// trailer, and hand the caller a fresh copy; nothing is cached. Any failure reads as absent,
// silently: each caller decides what absence means. Names use "/" as separator; a backslash in a
// requested name is read as "/", and nothing else is normalised.
//
// The embedded table refers to blobs in the program's read-only data and never copies them.
// The authoring mode (from_directory) serves loose files under a folder instead, with the same
// rules, so a demo maker can try a scene or shader without rebuilding.
// Filled on the main thread before anything reads; immutable afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main/store/asset_blob.h"  // AssetKey, unpack_blob
#include "main/store/shader_includes.h"  // ShaderLineRun

// The program's asset key, fixed at build time (the same setting feeds the packer).
const AssetKey& asset_key();

class AssetStore {
public:
    AssetStore() = default;

    // A store that serves "<root>/<name>" for every name (loose, unpacked files). Names that
    // would resolve outside root (.., absolute paths, symlinks leaving it) are absent. `names`
    // lists the regular files under <root>/assets; `insert` does not change what it serves.
    static AssetStore from_directory(std::filesystem::path root);

    // Adds or replaces an entry. The blob is borrowed: it must outlive the store.
    void insert(std::string name, std::span<const std::uint8_t> blob);

    std::optional<std::vector<std::uint8_t>> read_bytes(std::string_view name) const;
    // Absent also when the bytes are not valid UTF-8 (checked strictly; a BOM is kept).
    std::optional<std::string> read_text(std::string_view name) const;
    // Every name, in no particular order.
    std::vector<std::string> names() const;

    // A compiled-in pass shader's line map, as the packer recorded it when it expanded the
    // shader's includes into the blob. Borrowed like the blobs.
    void insert_line_runs(std::string name, std::span<const ShaderLineRun> runs);
    // Empty when there is none (a shader of an authoring folder is expanded when it is read).
    std::span<const ShaderLineRun> line_runs(std::string_view name) const;

private:
    std::unordered_map<std::string, std::span<const std::uint8_t>> blobs_;
    std::unordered_map<std::string, std::span<const ShaderLineRun>> line_runs_;
    std::optional<std::filesystem::path> root_;
};

// Inserts the compiled-in assets (generated at build time from assets/), with the pass shaders'
// line runs.
void insert_embedded_assets(AssetStore& store);
