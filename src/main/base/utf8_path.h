// File names cross the program's edges in UTF-8 (the command line, messages, asset names), while
// std::filesystem::path holds the system's own form (UTF-16 on Windows). Converting through the
// path's narrow constructor or string() would go through the local code page on Windows and
// mangle or reject every name outside it; these two never do.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

std::filesystem::path path_from_utf8(std::string_view text);
// With the system's own separators, as the user would type the name.
std::string utf8_from_path(const std::filesystem::path& path);
