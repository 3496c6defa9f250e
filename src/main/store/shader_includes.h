// Shared code for pass shaders: a line holding only `#include "name.wgsl"` (spaces or tabs around
// it, LF or CRLF) that begins outside any block comment (they nest, as WGSL's do) is replaced by
// the text of the asset "assets/shaders/name.wgsl", recursively, before the text reaches the
// compiler. Names are relative to assets/shaders/ in every file and follow the store's rules: a
// backslash reads as "/", and an absolute name or one with an empty, "." or ".." part is an
// error, so the packer never reads what the store would not serve. A file already included into
// this shader is skipped (include once, keyed by the name as the store reads it); one still being
// expanded (the top shader too) is a cycle, an error; so is a file the reader cannot find.
// Errors name the including file and its line:
//   assets/shaders/a.wgsl:3: #include "missing.wgsl": no such file
// Lines without an include pass through byte for byte, so a shader without includes expands to
// its own text. The result keeps a line map back to each file, so a compiler position in the
// expanded text becomes the position in the file that holds it.
//
// Pure: the files come from a reader the caller gives (the asset store at run time, the source
// tree in the packer). Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where include names are resolved: "name.wgsl" is the asset "assets/shaders/name.wgsl".
inline constexpr std::string_view kShaderIncludeFolder = "assets/shaders/";

// Asset name ("assets/shaders/x.wgsl") -> its text, or nothing when there is no such file.
using ShaderFileReader = std::function<std::optional<std::string>(std::string_view name)>;

// Consecutive lines of an expanded shader that come from one file: its lines first_line to
// first_line + line_count - 1. The packer records a compiled-in pass shader's map in runs (the
// program does not hold the files it included), so compiler messages about it still name the
// file and line that hold each place.
struct ShaderLineRun {
    std::string_view file;
    std::uint32_t first_line = 0;
    std::uint32_t line_count = 0;
};

// A place in one of the files a shader was made of; line and column count from 1.
struct ShaderFilePlace {
    std::string file;  // the asset name
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

struct ExpandedShader {
    std::string text;
    // Every file the text was made of: the top shader first, then the includes in the order
    // they were first met.
    std::vector<std::string> files;

    // The file and line of each line of `text` (index = line - 1).
    struct LineOrigin {
        std::uint32_t file = 0;  // index into files
        std::uint32_t line = 0;
    };
    std::vector<LineOrigin> lines;

    // The place in its own file of (line, column) of `text`; a line past the end maps to the
    // top shader unchanged.
    ShaderFilePlace place_of(std::uint32_t line, std::uint32_t column) const;

    // The line map as runs (their files point into `files`).
    std::vector<ShaderLineRun> line_runs() const;
    // Replaces the line map with `runs`, recorded when this text was packed; false, changing
    // nothing, when they do not cover exactly the text's lines.
    bool take_line_runs(std::span<const ShaderLineRun> runs);
};

struct ShaderExpansion {
    std::optional<ExpandedShader> shader;  // absent on an error
    std::string error;                     // "<file>:<line>: ..." when shader is absent
};

// Expands `text`, the asset `name` (used in errors and as files[0]).
ShaderExpansion expand_shader_includes(std::string_view name, std::string_view text,
                                       const ShaderFileReader& read);
