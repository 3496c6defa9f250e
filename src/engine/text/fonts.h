// The overlay fonts of the demo, read from the asset store in their fixed order: index 0 is
// "assets/square.otf", index 1 "assets/pixelary.ttf". Text sections name a font by that index.
//
// Both files are read before either is parsed, so a missing second font is reported even when
// the first one's data is damaged. Failures are thrown as ContentError. Main thread, at set-up
// and at authoring reloads that touch a font.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/text/font.h"

class AssetStore;

inline constexpr std::array<std::string_view, 2> kFontAssetNames = {"assets/square.otf",
                                                                    "assets/pixelary.ttf"};

// [square, pixelary]. Throws ContentError with "Font file <name> not found" for an absent file
// and with "Font file <name> is not a valid font: <why>" for data that does not parse.
std::vector<Font> load_fonts(const AssetStore& assets);

// The two halves of load_fonts, for a caller that looks at the files' bytes before parsing them
// (the renderer keeps one text renderer per pair of files): the files in the order above, with
// the "not found" error, and their fonts, with the "not a valid font" error.
std::vector<std::vector<std::uint8_t>> read_font_files(const AssetStore& assets);
std::vector<Font> parse_fonts(std::vector<std::vector<std::uint8_t>> files);
