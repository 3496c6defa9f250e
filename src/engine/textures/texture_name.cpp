/*
 * Finds the last path component of an asset name by walking back from its end.
 */
#include "engine/textures/texture_name.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::optional<std::string_view> texture_file_name(std::string_view asset_name) {
    size_t end = asset_name.size();
    while (end > 0) {
        while (end > 0 && is_separator(asset_name[end - 1])) --end;
        size_t begin = end;
        while (begin > 0 && !is_separator(asset_name[begin - 1])) --begin;
        const std::string_view component = asset_name.substr(begin, end - begin);
        // A "." component is passed over by moving the end in front of it: "a/b/." yields "b".
        if (component == ".") {
            end = begin;
            continue;
        }
        if (component.empty() || component == "..") return std::nullopt;
        return component;
    }
    return std::nullopt;
}
