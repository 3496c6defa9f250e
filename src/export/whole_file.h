// Writing an output file so that its name only ever holds a whole file: the bytes go to
// "<path>.part", which is renamed on success and removed on failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// Throws ExportError (with the path and the system's reason) when writing or renaming fails.
void write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
