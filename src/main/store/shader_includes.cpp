#include "main/store/shader_includes.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

namespace {

constexpr std::string_view kDirective = "#include";

std::string_view trim_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// What a line says about includes: nothing, a name, or a directive that is not well formed.
struct IncludeLine {
    bool directive = false;
    std::string_view name;  // empty when the directive is malformed
};

IncludeLine parse_line(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_blanks(line);
    if (!line.starts_with(kDirective)) return {};
    std::string_view rest = trim_blanks(line.substr(kDirective.size()));
    if (rest.size() < 3 || rest.front() != '"' || rest.back() != '"') return {true, {}};
    rest = rest.substr(1, rest.size() - 2);
    if (rest.find('"') != std::string_view::npos) return {true, {}};
    return {true, rest};
}

class Expander {
public:
    explicit Expander(const ShaderFileReader& read) : read_(read) {}

    // Appends `text`, the file `name`, to the result; false after an error.
    bool expand(const std::string& name, std::string_view text) {
        const auto file = static_cast<std::uint32_t>(result_.files.size());
        result_.files.push_back(name);
        included_.insert(name);
        stack_.push_back(name);
        std::uint32_t line_number = 0;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line =
                end == std::string_view::npos ? text : text.substr(0, end + 1);
            text.remove_prefix(line.size());
            ++line_number;
            const IncludeLine include = parse_line(line);
            if (!include.directive) {
                result_.text += line;
                result_.lines.push_back({file, line_number});
                continue;
            }
            if (!include_file(name, line_number, include.name)) return false;
        }
        // An included file may end without a newline; the next line must still start afresh.
        if (!result_.text.empty() && result_.text.back() != '\n' && stack_.size() > 1) {
            result_.text += '\n';
        }
        stack_.pop_back();
        return true;
    }

    ShaderExpansion finish(bool ok) {
        if (!ok) return {std::nullopt, std::move(error_)};
        return {std::move(result_), {}};
    }

private:
    bool include_file(const std::string& includer, std::uint32_t line, std::string_view short_name) {
        if (short_name.empty()) {
            return fail(includer, line,
                        "a #include line must read #include \"name.wgsl\" and nothing else");
        }
        std::string name = fmt::format("{}{}", kShaderIncludeFolder, short_name);
        if (const auto on_stack = std::find(stack_.begin(), stack_.end(), name);
            on_stack != stack_.end()) {
            std::string chain;
            for (auto it = on_stack; it != stack_.end(); ++it) chain += *it + " -> ";
            return fail(includer, line,
                        fmt::format("#include \"{}\" is a cycle: {}{}", short_name, chain, name));
        }
        if (included_.contains(name)) return true;
        std::optional<std::string> text = read_(name);
        if (!text) {
            return fail(includer, line,
                        fmt::format("#include \"{}\": no such file ({})", short_name, name));
        }
        return expand(name, *text);
    }

    bool fail(const std::string& file, std::uint32_t line, const std::string& what) {
        error_ = fmt::format("{}:{}: {}", file, line, what);
        return false;
    }

    const ShaderFileReader& read_;
    ExpandedShader result_;
    std::unordered_set<std::string> included_;
    std::vector<std::string> stack_;
    std::string error_;
};

}  // namespace

ShaderFilePlace ExpandedShader::place_of(std::uint32_t line, std::uint32_t column) const {
    if (line == 0 || line > lines.size()) {
        return {files.empty() ? std::string() : files.front(), line, column};
    }
    const LineOrigin& origin = lines[line - 1];
    return {files[origin.file], origin.line, column};
}

ShaderExpansion expand_shader_includes(std::string_view name, std::string_view text,
                                       const ShaderFileReader& read) {
    Expander expander(read);
    const bool ok = expander.expand(std::string(name), text);
    return expander.finish(ok);
}
