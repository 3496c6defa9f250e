// asset_packer: the build step that turns one asset file into its stored form.
//
//   asset_packer --key <60 hex digits> [--shader <name> <root> <depfile> [--line-runs <file>]]
//                <input> <output>
//   asset_packer --key <60 hex digits> [--shader ...] --cpp <symbol> <size-symbol>
//                <input> <output.cpp>
//   asset_packer --check-scene <root> <stamp> <asset name>...
//
// The first form writes the raw blob (for the assembler's .incbin); the second writes it as a
// C++ byte array for toolchains without that route. With --shader the input is the pass shader
// asset <name> ("assets/shaders/a.wgsl"): its #include lines are expanded from the files under
// <root> (the source tree), read as --assets reads its folder, before packing, so the program
// never needs an include file, and <depfile> lists every file that went in, so editing one
// repacks. A missing include or a cycle fails with the including file and line. --line-runs
// writes where each line of the expanded text came from, as the rows of a C++ array of
// ShaderLineRun (the generated asset table hands them to the store), so compiler messages name
// the file and line that hold a place. The blob is unpacked again and compared with the input
// before anything is written, and the output appears whole or not at all.
//
// --check-scene reads <root>/assets/scene.yml and checks every file it names against the asset
// names that follow (the files the build packs): each one missing is reported at the scene's
// line and the step fails; otherwise the empty <stamp> file is written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "asset_packer/pack_asset.h"
#include "main/base/fatal.h"
#include "main/base/file_bytes.h"
#include "main/scene/scene_files.h"
#include "main/store/asset_directory.h"
#include "main/store/utf8.h"
#include "main/store/shader_includes.h"

namespace {

constexpr std::string_view kUsage =
    "usage: asset_packer --key <60 hex digits> [--shader <name> <root> <depfile>] "
    "[--line-runs <file>] [--cpp <symbol> <size-symbol>] <input> <output>\n"
    "       asset_packer --check-scene <root> <stamp> <asset name>...";

struct Options {
    AssetKey key{};
    std::string symbol;
    std::string size_symbol;
    std::string shader_name;  // empty unless --shader
    std::filesystem::path root;
    std::filesystem::path depfile;
    std::filesystem::path line_runs;  // empty unless --line-runs
    std::filesystem::path input;
    std::filesystem::path output;
};

Options parse_options(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    Options options;
    std::optional<AssetKey> key;
    std::vector<std::string_view> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key" && i + 1 < args.size()) {
            key = parse_asset_key(args[++i]);
            if (!key) {
                fatal(fmt::format("asset_packer: the key must be exactly 60 hex digits, got \"{}\"",
                                  args[i]));
            }
        } else if (args[i] == "--shader" && i + 3 < args.size()) {
            options.shader_name = args[++i];
            options.root = args[++i];
            options.depfile = args[++i];
        } else if (args[i] == "--line-runs" && i + 1 < args.size()) {
            options.line_runs = args[++i];
        } else if (args[i] == "--cpp" && i + 2 < args.size()) {
            options.symbol = args[++i];
            options.size_symbol = args[++i];
        } else {
            paths.push_back(args[i]);
        }
    }
    if (!key || paths.size() != 2 || (!options.line_runs.empty() && options.shader_name.empty())) {
        fatal(kUsage);
    }
    options.key = *key;
    options.input = paths[0];
    options.output = paths[1];
    return options;
}

// Through a temporary and a rename, so an interrupted build never leaves a half-written blob
// that looks newer than its source.
void write_file_whole(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        stream.close();
        if (!stream) {
            fatal(fmt::format("asset_packer: cannot write {}", temporary.string()));
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        fatal(fmt::format("asset_packer: cannot rename {} to {}: {}", temporary.string(),
                          path.string(), error.message()));
    }
}

// A path as a Makefile rule spells it: spaces, '#' and '$' escaped.
std::string depfile_path(const std::filesystem::path& path) {
    std::string spelled;
    for (const char c : path.generic_string()) {
        if (c == ' ' || c == '#') spelled += '\\';
        if (c == '$') spelled += '$';
        spelled += c;
    }
    return spelled;
}

// A C++ string literal of `text`.
std::string cpp_string(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + '"';
}

// The rows of a ShaderLineRun array, one run a line.
std::string line_run_rows(const ExpandedShader& shader) {
    std::string rows;
    for (const ShaderLineRun& run : shader.line_runs()) {
        rows += fmt::format("{{{}, {}, {}}},\n", cpp_string(run.file), run.first_line,
                            run.line_count);
    }
    return rows;
}

// The shader with its includes expanded, and the depfile naming every file it was made of.
std::vector<std::uint8_t> expand_shader(const Options& options,
                                        const std::vector<std::uint8_t>& file) {
    const std::string text(file.begin(), file.end());
    const ShaderExpansion expansion =
        expand_shader_includes(options.shader_name, text,
                               [&](std::string_view name) -> std::optional<std::string> {
                                   // As --assets reads the folder (AssetStore::read_text), so
                                   // both find the same files.
                                   std::optional<std::vector<std::uint8_t>> bytes =
                                       read_file_under(options.root, name);
                                   if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
                                   return std::string(bytes->begin(), bytes->end());
                               });
    if (!expansion.shader) fatal(expansion.error);
    std::string rule = depfile_path(std::filesystem::absolute(options.output)) + ":";
    for (const std::string& name : expansion.shader->files) {
        rule += " " + depfile_path(std::filesystem::absolute(options.root / name));
    }
    write_file_whole(options.depfile, rule + "\n");
    if (!options.line_runs.empty()) {
        write_file_whole(options.line_runs, line_run_rows(*expansion.shader));
    }
    return {expansion.shader->text.begin(), expansion.shader->text.end()};
}

int check_scene(std::span<char*> args) {
    if (args.size() < 2) fatal(kUsage);
    const std::filesystem::path scene_path = std::filesystem::path(args[0]) / "assets/scene.yml";
    const std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes(scene_path);
    if (!bytes) fatal(fmt::format("asset_packer: cannot read {}", scene_path.string()));
    const std::set<std::string> names(args.begin() + 2, args.end());
    const std::vector<std::string> problems =
        check_scene_files(std::string(bytes->begin(), bytes->end()), names);
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    if (!problems.empty()) return 1;
    write_file_whole(args[1], "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--check-scene") {
        return check_scene(std::span<char*>(argv + 2, argv + argc));
    }
    const Options options = parse_options(argc, argv);
    std::optional<std::vector<std::uint8_t>> file = read_file_bytes(options.input);
    if (!file) {
        fatal(fmt::format("asset_packer: cannot read {}", options.input.string()));
    }
    if (!options.shader_name.empty()) file = expand_shader(options, *file);
    const std::vector<std::uint8_t> blob = pack_asset(*file, options.key);

    if (unpack_blob(blob, options.key) != *file) {
        fatal(fmt::format("asset_packer: {} does not unpack to its own bytes", options.input.string()));
    }

    if (options.symbol.empty()) {
        write_file_whole(options.output,
                         {reinterpret_cast<const char*>(blob.data()), blob.size()});
    } else {
        write_file_whole(options.output,
                         blob_as_cpp_source(blob, options.symbol, options.size_symbol));
    }
    return 0;
}
