// Reading a whole file from disk in one call. The demo reads no files at run time (its assets are
// compiled in); this serves the authoring asset folder, the packer, the preview tool, tests and
// benchmarks, so they all read files the same way.
// Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The file's bytes, or absent when it cannot be opened or read whole.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);
