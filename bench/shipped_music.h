// The soundtrack's bytes as the benchmarks read them, from the source tree's assets folder;
// stops the benchmark with a message when the file cannot be read. Header-only, as the
// benchmarks share no library of their own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "main/base/file_bytes.h"

inline const char* const kShippedMusicAsset = "assets/dark.mp3";

inline std::vector<std::uint8_t> read_shipped_music() {
    const std::filesystem::path path = std::filesystem::path(LUMOX_SOURCE_DIR) / kShippedMusicAsset;
    std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes(path);
    if (!bytes || bytes->empty()) {
        fmt::print(stderr, "cannot read {}\n", path.string());
        std::exit(1);
    }
    return std::move(*bytes);
}
