// The stored form of an asset: one gzip member whose bytes are XOR-ed with a repeating 30-byte
// key (stored byte i = gzip byte i ^ key[i % 30], i counted from each blob's first byte).
//
// This header holds the pieces both sides of that form share: the key type and its hex spelling
// (the one build setting feeds the packer and the reader), the XOR itself (it is its own
// inverse), and unpack_blob, which undoes the whole form. Packing lives in the packer tool.
// Pure functions; no state, safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

inline constexpr std::size_t kAssetKeySize = 30;
using AssetKey = std::array<std::uint8_t, kAssetKeySize>;

// Parses exactly 60 hex digits (either case) into a key; absent for anything else.
// constexpr so the reader can check the build setting at compile time.
constexpr std::optional<AssetKey> parse_asset_key(std::string_view hex) {
    if (hex.size() != 2 * kAssetKeySize) {
        return std::nullopt;
    }
    constexpr auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    AssetKey key{};
    for (std::size_t i = 0; i < kAssetKeySize; ++i) {
        const int high = nibble(hex[2 * i]);
        const int low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        key[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

// out[i] = in[i] ^ key[i % 30]. Scrambles and unscrambles alike. `out` must hold in.size()
// bytes and may be the same memory as `in`.
void scramble_with_key(std::span<const std::uint8_t> in, std::uint8_t* out, const AssetKey& key);

// Unscrambles `blob` with `key` and decodes its first gzip member, verifying CRC-32 and length.
// Absent on any failure. Pure; used by AssetStore and directly by tests, fuzzers and benchmarks.
std::optional<std::vector<std::uint8_t>> unpack_blob(std::span<const std::uint8_t> blob,
                                                     const AssetKey& key);
