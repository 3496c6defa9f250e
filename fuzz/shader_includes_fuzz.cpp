// expand_shader_includes on arbitrary bytes, split at NUL bytes into a top shader and the files
// "0.wgsl", "1.wgsl", ... it may include (by those names or any other, which are missing): it
// must give a text or an error, never crash, hang or recurse without bound, and every line of a
// text must map back to a line of the file it came from, through the packer's line runs too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/store/shader_includes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t nul; (nul = rest.find('\0')) != std::string_view::npos;) {
        parts.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    parts.push_back(rest);
    const ShaderFileReader read = [&](std::string_view name) -> std::optional<std::string> {
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (name == std::string(kShaderIncludeFolder) + std::to_string(i - 1) + ".wgsl") {
                return std::string(parts[i]);
            }
        }
        return std::nullopt;
    };
    const ShaderExpansion result =
        expand_shader_includes("assets/shaders/top.wgsl", parts.front(), read);
    if (result.shader.has_value() == !result.error.empty()) __builtin_trap();
    if (!result.shader) return 0;
    for (const ExpandedShader::LineOrigin& origin : result.shader->lines) {
        if (origin.file >= result.shader->files.size() || origin.line == 0) __builtin_trap();
    }
    // The map as the packer records it, taken by the text read back, places every line alike.
    const std::vector<ShaderLineRun> runs = result.shader->line_runs();
    ExpandedShader packed = *result.shader;
    packed.lines.assign(packed.lines.size(), {});
    if (!packed.take_line_runs(runs)) __builtin_trap();
    for (std::uint32_t line = 1; line <= packed.lines.size(); ++line) {
        const ShaderFilePlace want = result.shader->place_of(line, 1);
        const ShaderFilePlace got = packed.place_of(line, 1);
        if (got.file != want.file || got.line != want.line) __builtin_trap();
    }
    return 0;
}
