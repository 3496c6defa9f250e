// Loose asset files under an authoring folder: the files a demo maker is editing, read raw.
//
// A name resolves to <root>/<name> under the compiled-in store's name rules, so that what plays
// from the folder plays the same once packed: every "/"-separated part must match a directory
// entry byte for byte (case-sensitive even where the file system is not), and ".", ".." and
// empty parts are never resolved. The resolved file (after following every symlink) must be a
// regular file inside root: absolute names and symlinks that leave the folder read as absent.
// Errors of any kind read as absent, silently, like the packed store.
// Stateless functions over the file system; main thread only by the store's rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes of <root>/<name>, or absent. `name` is used as given (the caller has already turned
// backslashes into slashes).
std::optional<std::vector<std::uint8_t>> read_file_under(const std::filesystem::path& root,
                                                         std::string_view name);

// Every regular file under <root>/assets that read_file_under would serve, as names relative to
// root with "/" separators ("assets/..."), in no particular order.
std::vector<std::string> list_files_under(const std::filesystem::path& root);
