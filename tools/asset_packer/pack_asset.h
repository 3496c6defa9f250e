// Packing one asset file into its stored form: a single gzip member at libdeflate's strongest
// level, then scrambled with the asset key. Also spells a packed blob as C++ source for
// toolchains that cannot include a binary file from assembly.
// The reading side is unpack_blob (main/asset_blob.h). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/store/asset_blob.h"

// The stored form of `file`. Throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> pack_asset(std::span<const std::uint8_t> file, const AssetKey& key);

// A C++ translation unit defining `extern "C" const std::uint8_t <symbol>[]` holding `blob` and
// `extern "C" const std::uint64_t <symbol_size>` holding its length: the same two symbols
// the assembler route defines.
std::string blob_as_cpp_source(std::span<const std::uint8_t> blob, std::string_view symbol,
                               std::string_view size_symbol);
