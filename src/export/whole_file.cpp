/*
 * Writes the bytes to "<path>.part", closes it, then renames it onto the path. If writing fails or
 * the rename fails, the partial file is removed, so the path never holds a half-written file.
 */
#include "export/whole_file.h"

#include <system_error>

#include <fmt/format.h>

#include "export/frame_sink.h"
#include "export/output_file.h"
#include "main/base/utf8_path.h"

void write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::path partial = path;
    partial += ".part";
    std::error_code error;
    try {
        OutputFile file(partial);
        file.write_all(bytes);
        file.close();
    } catch (const ExportError&) {
        // The error_code overload keeps a failed removal from throwing over the ExportError that
        // is rethrown.
        std::filesystem::remove(partial, error);
        throw;
    }
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw ExportError(fmt::format("Cannot rename '{}': {}", utf8_from_path(partial),
                                      error.message()));
    }
}
