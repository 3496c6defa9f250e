/*
 * Loads the demo's fonts in two passes: read_font_files fetches the bytes of every file named in
 * kFontAssetNames, in that order, and only then does parse_fonts turn each one into a Font. A
 * missing file is therefore reported before any data is parsed, and each pass stops at its first
 * failure with a ContentError naming the file.
 */
#include "engine/text/fonts.h"

#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "main/store/asset_store.h"
#include "main/base/content_error.h"

std::vector<Font> load_fonts(const AssetStore& assets) {
    return parse_fonts(read_font_files(assets));
}

std::vector<std::vector<std::uint8_t>> read_font_files(const AssetStore& assets) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const std::string_view name : kFontAssetNames) {
        std::optional<std::vector<std::uint8_t>> bytes = assets.read_bytes(name);
        // An absent file ends the whole load, so the caller never gets a partial list.
        if (!bytes) throw ContentError(fmt::format("Font file {} not found", name));
        files.push_back(std::move(*bytes));
    }
    return files;
}

std::vector<Font> parse_fonts(std::vector<std::vector<std::uint8_t>> files) {
    std::vector<Font> fonts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        FontParseResult parsed = Font::parse(std::move(files[i]));
        if (!parsed.font) {
            // The index i names the right file because the vector keeps the order of
            // kFontAssetNames that read_font_files used.
            throw ContentError(fmt::format("Font file {} is not a valid font: {}",
                                           kFontAssetNames[i], parsed.error));
        }
        fonts.push_back(std::move(*parsed.font));
    }
    return fonts;
}
