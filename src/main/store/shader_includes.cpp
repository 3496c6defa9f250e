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

// The block-comment depth after `line`, given the depth before it. WGSL block comments nest; at
// depth 0 a line comment hides the rest of the line, so a "/*" there opens nothing.
std::uint32_t comment_depth_after(std::string_view line, std::uint32_t depth) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i];
        const char next = line[i + 1];
        if (depth == 0 && c == '/' && next == '/') return 0;
        if (c == '/' && next == '*') {
            ++depth;
            ++i;
        } else if (depth > 0 && c == '*' && next == '/') {
            --depth;
            ++i;
        }
    }
    return depth;
}

// The include name as the store reads it (a backslash read as "/"), or nothing for a name that
// is not a plain relative one: absolute ("/x", "C:x"), or with an empty, "." or ".." part. The
// store never resolves such parts, and the packer must not read what the store cannot serve.
std::optional<std::string> relative_include_name(std::string_view spelled) {
    std::string name(spelled);
    std::replace(name.begin(), name.end(), '\\', '/');
    std::size_t part_start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', part_start);
        const std::string_view part = std::string_view(name).substr(
            part_start, slash == std::string::npos ? std::string::npos : slash - part_start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        if (part_start == 0 && part.find(':') != std::string_view::npos) return std::nullopt;
        if (slash == std::string::npos) return name;
        part_start = slash + 1;
    }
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
        std::uint32_t comment_depth = 0;  // block comments open at the start of the line
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line =
                end == std::string_view::npos ? text : text.substr(0, end + 1);
            text.remove_prefix(line.size());
            ++line_number;
            // Inside a block comment a directive is only commented-out text.
            const IncludeLine include = comment_depth == 0 ? parse_line(line) : IncludeLine{};
            if (!include.directive) {
                result_.text += line;
                result_.lines.push_back({file, line_number});
                comment_depth = comment_depth_after(line, comment_depth);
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
        const std::optional<std::string> relative = relative_include_name(short_name);
        if (!relative) {
            return fail(includer, line,
                        fmt::format("#include \"{}\": include names are relative to {}, without "
                                    "\".\", \"..\" or empty parts, and never absolute",
                                    short_name, kShaderIncludeFolder));
        }
        // One key per file: the name as the store reads it.
        std::string name = fmt::format("{}{}", kShaderIncludeFolder, *relative);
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

std::vector<ShaderLineRun> ExpandedShader::line_runs() const {
    std::vector<ShaderLineRun> runs;
    for (const LineOrigin& origin : lines) {
        if (!runs.empty() && runs.back().file == files[origin.file] &&
            runs.back().first_line + runs.back().line_count == origin.line) {
            ++runs.back().line_count;
        } else {
            runs.push_back({files[origin.file], origin.line, 1});
        }
    }
    return runs;
}

bool ExpandedShader::take_line_runs(std::span<const ShaderLineRun> runs) {
    std::uint64_t covered = 0;
    for (const ShaderLineRun& run : runs) covered += run.line_count;
    if (covered != lines.size()) return false;
    // The top shader stays first, as place_of's fallback needs.
    std::vector<std::string> run_files(files.begin(), files.begin() + (files.empty() ? 0 : 1));
    std::vector<LineOrigin> run_lines;
    run_lines.reserve(lines.size());
    for (const ShaderLineRun& run : runs) {
        auto file = std::find(run_files.begin(), run_files.end(), run.file);
        if (file == run_files.end()) file = run_files.emplace(run_files.end(), run.file);
        const auto index = static_cast<std::uint32_t>(file - run_files.begin());
        for (std::uint32_t i = 0; i < run.line_count; ++i) {
            run_lines.push_back({index, run.first_line + i});
        }
    }
    files = std::move(run_files);
    lines = std::move(run_lines);
    return true;
}

ShaderExpansion expand_shader_includes(std::string_view name, std::string_view text,
                                       const ShaderFileReader& read) {
    Expander expander(read);
    const bool ok = expander.expand(std::string(name), text);
    return expander.finish(ok);
}
