#include "main/store/asset_directory.h"

#include <algorithm>
#include <system_error>

#include "main/base/file_bytes.h"
#include "main/base/utf8_path.h"

namespace fs = std::filesystem;

namespace {

// Asset names use '/' on every system.
std::string generic_utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The fully resolved form of `candidate` if it is a regular file strictly inside `root`.
// Resolving both first is what catches "..", and symlinks pointing anywhere.
std::optional<fs::path> regular_file_inside(const fs::path& root, const fs::path& candidate) {
    std::error_code error;
    const fs::path base = fs::canonical(root, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path target = fs::canonical(candidate, error);
    if (error) {
        return std::nullopt;
    }
    const auto [in_base, in_target] =
        std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    if (in_base != base.end() || in_target == target.end()) {
        return std::nullopt;
    }
    if (!fs::is_regular_file(target, error) || error) {
        return std::nullopt;
    }
    return target;
}

// Whether `folder` holds an entry spelled exactly `name`. Listing the folder is what makes the
// match byte for byte where the file system would fold case ("Scene.yml" finding scene.yml) or
// trim what Windows ignores (a trailing dot or space).
bool has_entry_spelled(const fs::path& folder, const fs::path& name) {
    std::error_code error;
    if (!fs::exists(folder / name, error) || error) {
        return false;
    }
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (it->path().filename().native() == name.native()) {
            return true;
        }
    }
    return false;
}

// <root>/<name> when the name follows the compiled-in store's rules, under which names are
// compared, never resolved: each "/"-separated part must be an entry of its folder, spelled
// exactly; ".", ".." and empty parts (a leading, trailing or doubled slash) match nothing.
std::optional<fs::path> exact_path_under(const fs::path& root, std::string_view name) {
    fs::path path = root;
    for (std::size_t begin = 0;;) {
        const std::size_t end = name.find('/', begin);
        const std::string_view part =
            name.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (part.empty() || part == "." || part == "..") {
            return std::nullopt;
        }
        const fs::path part_path = path_from_utf8(part);
        // A drive ("C:") is no file name.
        if (part_path.has_root_path() || !has_entry_spelled(path, part_path)) {
            return std::nullopt;
        }
        path /= part_path;
        if (end == std::string_view::npos) {
            return path;
        }
        begin = end + 1;
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_file_under(const fs::path& root,
                                                         std::string_view name) {
    // A NUL would silently cut the name short in the operating system's calls.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<fs::path> exact = exact_path_under(root, name);
    if (!exact) {
        return std::nullopt;
    }
    // Symlinks are followed, but only to files that stay inside the folder.
    const std::optional<fs::path> file = regular_file_inside(root, *exact);
    if (!file) {
        return std::nullopt;
    }
    return read_file_bytes(*file);
}

std::vector<std::string> list_files_under(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code error;
    fs::recursive_directory_iterator it(root / "assets",
                                        fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (regular_file_inside(root, it->path())) {
            names.push_back(generic_utf8(it->path().lexically_relative(root)));
        }
    }
    return names;
}
