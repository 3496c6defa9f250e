// The key an image asset is known by in the named-target table: the last component of its asset
// name read as a file path, "/" and "\" both separating ("assets/textures/mirelo.jpg" ->
// "mirelo.jpg"). Empty components (doubled or trailing separators) and "." components name no
// file and are passed over, as a path reader would; a name whose last component is then ".." or
// that has none left (a bare root, "", ".") has no file name.
// Pure; any thread.
#pragma once

#include <optional>
#include <string_view>

// The file name inside `asset_name` (a view into it), or nothing as described above.
std::optional<std::string_view> texture_file_name(std::string_view asset_name);
