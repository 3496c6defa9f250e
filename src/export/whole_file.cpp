#include "export/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "export/frame_sink.h"

void write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path partial = path.string() + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        throw ExportError(fmt::format("Cannot write '{}': {}", partial.string(),
                                      std::generic_category().message(errno)));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int saved_errno = errno;
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (!written || !closed) {
        std::filesystem::remove(partial, error);
        throw ExportError(fmt::format("Cannot write '{}': {}", partial.string(),
                                      std::generic_category().message(saved_errno)));
    }
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw ExportError(fmt::format("Cannot rename '{}': {}", partial.string(), error.message()));
    }
}
