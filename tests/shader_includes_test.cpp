// The pass shaders' #include expansion: the text it makes and the errors it gives, as a table
// over small in-memory file sets, and its line map back to each file; the packer's use of it on
// a small tree: the blob holds what the run-time expansion makes, the depfile names every file
// that went in, and an include error fails the packing with its file and line; and the packer
// and an authoring folder agree on includes in comments and on names that leave the folder.
// (The shipped
// shaders as packed against the run-time expansion: asset_store_test; an error in an included
// file as the compiler reports it: renderer_rebuild_test.)
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/render/phases.h"
#include "main/store/asset_store.h"
#include "main/store/shader_includes.h"
#include "support/run_process.h"
#include "support/test_files.h"

namespace {

using Files = std::map<std::string, std::string>;

// The returned reader captures `files` by reference, so the map must outlive every expansion that
// uses it. Lookup is an exact key match on the full asset name; a name not in the map gives
// nullopt, which the expander reports as "no such file".
ShaderFileReader reader_of(const Files& files) {
    return [&files](std::string_view name) -> std::optional<std::string> {
        const auto found = files.find(std::string(name));
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
}

// One row of the expansion table: an empty `error` means the expansion must succeed and its text
// must equal `text`; otherwise it must fail with exactly `error`, and `text` is not looked at.
struct Case {
    const char* what;
    std::string top;  // the text of assets/shaders/top.wgsl
    Files files;      // the other files, by asset name
    std::string text;   // the expected expansion, when it succeeds
    std::string error;  // the expected message otherwise
};

TEST(ShaderIncludes, ExpandsOrNamesTheFaultyLine) {
    // Files every case can reach. self.wgsl includes itself, loop1 and loop2 include each other,
    // back.wgsl includes top.wgsl, no_newline.wgsl lacks a final newline and crlf.wgsl uses CRLF
    // endings.
    const Files common = {
        {"assets/shaders/a.wgsl", "A1\nA2\n"},
        {"assets/shaders/inc/b.wgsl", "B1\n#include \"a.wgsl\"\nB3\n"},
        {"assets/shaders/self.wgsl", "S1\n#include \"self.wgsl\"\n"},
        {"assets/shaders/loop1.wgsl", "L1\n#include \"loop2.wgsl\"\n"},
        {"assets/shaders/loop2.wgsl", "L2\n\n#include \"loop1.wgsl\"\n"},
        {"assets/shaders/back.wgsl", "#include \"top.wgsl\"\n"},
        {"assets/shaders/no_newline.wgsl", "N1"},
        {"assets/shaders/crlf.wgsl", "C1\r\nC2\r\n"},
    };
    // Worked example, "repeated: included once": a.wgsl gives A1 A2, then inc/b.wgsl gives B1,
    // skips its own include of a.wgsl as already expanded, and gives B3; the third line adds
    // nothing, so the text is "A1\nA2\nB1\nB3\n". Error line numbers are 1-based in the file
    // holding the include, counting blank lines, as missing_inside.wgsl:3 shows.
    std::vector<Case> cases = {
        {"no includes: the text as it is", "x\r\ny\n  z", {}, "x\r\ny\n  z", ""},
        {"one include", "1\n#include \"a.wgsl\"\n2\n", {}, "1\nA1\nA2\n2\n", ""},
        {"nested, through a folder", "#include \"inc/b.wgsl\"\nT\n", {},
         "B1\nA1\nA2\nB3\nT\n", ""},
        {"repeated: included once", "#include \"a.wgsl\"\n#include \"inc/b.wgsl\"\n#include \"a.wgsl\"\n",
         {}, "A1\nA2\nB1\nB3\n", ""},
        {"spaces, tabs and CRLF around the line", "1\r\n \t#include\t\"a.wgsl\"  \r\n2\r\n", {},
         "1\r\nA1\nA2\n2\r\n", ""},
        {"an included CRLF file keeps its endings", "#include \"crlf.wgsl\"\n", {}, "C1\r\nC2\r\n",
         ""},
        {"an included file without a final newline", "#include \"no_newline.wgsl\"\nT", {},
         "N1\nT", ""},
        {"an include as the last line without a newline", "T\n#include \"a.wgsl\"", {},
         "T\nA1\nA2\n", ""},
        {"text after the name is not an include", "1\n#include \"a.wgsl\" // x\n", {}, "",
         "assets/shaders/top.wgsl:2: a #include line must read #include \"name.wgsl\" and "
         "nothing else"},
        {"a missing file", "1\n2\n#include \"gone.wgsl\"\n", {}, "",
         "assets/shaders/top.wgsl:3: #include \"gone.wgsl\": no such file "
         "(assets/shaders/gone.wgsl)"},
        {"a missing file inside an include", "#include \"missing_inside.wgsl\"\n",
         {{"assets/shaders/missing_inside.wgsl", "M\n\n  #include \"gone.wgsl\"\n"}}, "",
         "assets/shaders/missing_inside.wgsl:3: #include \"gone.wgsl\": no such file "
         "(assets/shaders/gone.wgsl)"},
        {"a file including itself", "#include \"self.wgsl\"\n", {}, "",
         "assets/shaders/self.wgsl:2: #include \"self.wgsl\" is a cycle: "
         "assets/shaders/self.wgsl -> assets/shaders/self.wgsl"},
        {"a cycle of two", "#include \"loop1.wgsl\"\n", {}, "",
         "assets/shaders/loop2.wgsl:3: #include \"loop1.wgsl\" is a cycle: "
         "assets/shaders/loop1.wgsl -> assets/shaders/loop2.wgsl -> assets/shaders/loop1.wgsl"},
        {"a cycle back to the top shader", "T\n#include \"back.wgsl\"\n", {}, "",
         "assets/shaders/back.wgsl:1: #include \"top.wgsl\" is a cycle: "
         "assets/shaders/top.wgsl -> assets/shaders/back.wgsl -> assets/shaders/top.wgsl"},
        {"inside a block comment: text", "/*\n#include \"gone.wgsl\"\n*/\n#include \"a.wgsl\"\n",
         {}, "/*\n#include \"gone.wgsl\"\n*/\nA1\nA2\n", ""},
        {"block comments nest",
         "/* /* */\n#include \"gone.wgsl\"\n */ x\n#include \"a.wgsl\"\n", {},
         "/* /* */\n#include \"gone.wgsl\"\n */ x\nA1\nA2\n", ""},
        {"a comment opened after code, closed later", "fn f() {} /* x\n#include \"a.wgsl\"\n*/\n",
         {}, "fn f() {} /* x\n#include \"a.wgsl\"\n*/\n", ""},
        {"\"/*\" in a line comment opens nothing", "// /* not a comment\n#include \"a.wgsl\"\n", {},
         "// /* not a comment\nA1\nA2\n", ""},
        {"a comment closed on its own line", "x /* y */ z\n#include \"a.wgsl\"\n", {},
         "x /* y */ z\nA1\nA2\n", ""},
        {"a backslash is a slash: one file, included once",
         "#include \"inc\\b.wgsl\"\n#include \"inc/b.wgsl\"\n", {}, "B1\nA1\nA2\nB3\n", ""},
    };
    // Names the store would not serve are refused before anything is read.
    const char* const refused[] = {"./a.wgsl", "../a.wgsl", "inc/../a.wgsl", "inc/./b.wgsl",
                                   "inc//b.wgsl", "/a.wgsl", "\\\\server\\a.wgsl", "C:/a.wgsl",
                                   "C:a.wgsl", "inc/"};
    for (const char* name : refused) {
        cases.push_back({name, fmt::format("1\n#include \"{}\"\n", name), {}, "",
                         fmt::format("assets/shaders/top.wgsl:2: #include \"{}\": include names "
                                     "are relative to assets/shaders/, without \".\", \"..\" or "
                                     "empty parts, and never absolute",
                                     name)});
    }
    // `files` starts as a fresh copy of `common` for each case. `insert` keeps an existing entry,
    // so a case file cannot replace a common one of the same name, while top.wgsl is assigned with
    // `[]` and always holds this case's text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files = common;
        files.insert(c.files.begin(), c.files.end());
        files["assets/shaders/top.wgsl"] = c.top;
        // The top text is passed directly and also sits in `files`, so back.wgsl can read it when
        // it includes top.wgsl and the cycle can be detected.
        const ShaderExpansion expansion =
            expand_shader_includes("assets/shaders/top.wgsl", c.top, reader_of(files));
        if (c.error.empty()) {
            ASSERT_TRUE(expansion.shader.has_value()) << expansion.error;
            EXPECT_EQ(expansion.shader->text, c.text);
        } else {
            EXPECT_FALSE(expansion.shader.has_value());
            EXPECT_EQ(expansion.error, c.error);
        }
    }
}

TEST(ShaderIncludes, MapsEachLineBackToItsFile) {
    const Files files = {
        {"assets/shaders/a.wgsl", "// a\nfn a() {}\n"},
        {"assets/shaders/b.wgsl", "// b\n#include \"a.wgsl\"\nfn b() {}\n"},
    };
    const ShaderExpansion expansion = expand_shader_includes(
        "assets/shaders/top.wgsl", "// top\n#include \"b.wgsl\"\n#include \"a.wgsl\"\nfn main() {}\n",
        reader_of(files));
    ASSERT_TRUE(expansion.shader.has_value()) << expansion.error;
    const ExpandedShader& shader = *expansion.shader;
    // Files are listed in order of first inclusion: top, then b, then a through b; the later
    // include of a.wgsl from top adds no entry.
    EXPECT_EQ(shader.files, (std::vector<std::string>{"assets/shaders/top.wgsl",
                                                      "assets/shaders/b.wgsl",
                                                      "assets/shaders/a.wgsl"}));
    struct Place {
        std::uint32_t line;
        std::string file;
        std::uint32_t file_line;
    };
    // Expanded: // top, // b, // a, fn a, fn b, fn main.
    for (const Place& p : std::vector<Place>{{1, "assets/shaders/top.wgsl", 1},
                                             {2, "assets/shaders/b.wgsl", 1},
                                             {3, "assets/shaders/a.wgsl", 1},
                                             {4, "assets/shaders/a.wgsl", 2},
                                             {5, "assets/shaders/b.wgsl", 3},
                                             {6, "assets/shaders/top.wgsl", 4}}) {
        SCOPED_TRACE(p.line);
        const ShaderFilePlace place = shader.place_of(p.line, 7);
        EXPECT_EQ(place.file, p.file);
        EXPECT_EQ(place.line, p.file_line);
        EXPECT_EQ(place.column, 7u);
    }
}

// What the packer records and the store hands back for a compiled-in shader, whose text no longer
// holds its includes: the same place for every line.
TEST(ShaderIncludes, LineRunsCarryTheMapToAnExpandedText) {
    const Files files = {
        {"assets/shaders/a.wgsl", "// a\nfn a() {}\n"},
        {"assets/shaders/b.wgsl", "// b\n#include \"a.wgsl\"\nfn b() {}\n"},
    };
    // Expanded, this is seven lines: "// b" (b:1), "// a" and "fn a() {}" (a:1-2), "fn b() {}"
    // (b:3), then "// top", the blank line and "fn main() {}" (top:2-4).
    const std::string top = "#include \"b.wgsl\"\n// top\n\nfn main() {}\n";
    const ShaderExpansion expansion =
        expand_shader_includes("assets/shaders/top.wgsl", top, reader_of(files));
    ASSERT_TRUE(expansion.shader.has_value()) << expansion.error;
    const std::vector<ShaderLineRun> runs = expansion.shader->line_runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].file, "assets/shaders/b.wgsl");
    EXPECT_EQ(runs[1].file, "assets/shaders/a.wgsl");
    EXPECT_EQ(runs[1].line_count, 2u);
    EXPECT_EQ(runs[3].file, "assets/shaders/top.wgsl");
    EXPECT_EQ(runs[3].first_line, 2u);

    // The packed text read back has no includes left: each line is its own.
    ShaderExpansion packed =
        expand_shader_includes("assets/shaders/top.wgsl", expansion.shader->text, reader_of({}));
    ASSERT_TRUE(packed.shader.has_value());
    ASSERT_TRUE(packed.shader->take_line_runs(runs));
    for (std::uint32_t line = 1; line <= 8; ++line) {
        SCOPED_TRACE(line);
        const ShaderFilePlace want = expansion.shader->place_of(line, 3);
        const ShaderFilePlace got = packed.shader->place_of(line, 3);
        EXPECT_EQ(got.file, want.file);
        EXPECT_EQ(got.line, want.line);
    }
    EXPECT_EQ(packed.shader->files.front(), "assets/shaders/top.wgsl") << "the top shader first";

    // Runs that do not cover the text (a stale table) are not taken.
    const ShaderLineRun short_runs[] = {{"assets/shaders/top.wgsl", 1, 3}};
    EXPECT_FALSE(packed.shader->take_line_runs(short_runs));
    EXPECT_EQ(packed.shader->place_of(2, 1).file, "assets/shaders/a.wgsl");
}

TEST(ShaderIncludes, ThePackerExpandsOrFailsWithTheFileAndLine) {
    const TempFolder tree;
    const Files files = {
        {"assets/shaders/good.wgsl", "// good\n#include \"include/u.wgsl\"\nfn main() {}\n"},
        {"assets/shaders/include/u.wgsl", "#include \"include/v.wgsl\"\nU\n"},
        {"assets/shaders/include/v.wgsl", "V\n"},
        {"assets/shaders/missing.wgsl", "a\n\n#include \"gone.wgsl\"\n"},
        {"assets/shaders/cycle.wgsl", "#include \"include/back.wgsl\"\n"},
        {"assets/shaders/include/back.wgsl", "\n#include \"cycle.wgsl\"\n"},
    };
    for (const auto& [name, text] : files) write_text_file(tree.path() / name, text);
    // Arguments for asset_packer, in order: the key, the shader's asset name, the tree root, the
    // depfile path, the input file and the output blob.
    const auto pack = [&](const std::string& name) {
        return run_process(std::string(LUMOX_BINARY_DIR) + "/asset_packer",
                           {"--key", LUMOX_ASSET_KEY_HEX, "--shader", name, tree.path().string(),
                            (tree.path() / "out.d").string(), (tree.path() / name).string(),
                            (tree.path() / "out.bin").string()});
    };

    const ProcessResult good = pack("assets/shaders/good.wgsl");
    ASSERT_EQ(good.exit_code, 0) << good.err;
    // The blob is decrypted with the test key and must equal the run-time expansion of the same
    // source, so the packer and the store produce the same text.
    const std::optional<std::vector<std::uint8_t>> blob =
        unpack_blob(fixture_bytes(tree.path() / "out.bin"), asset_key());
    ASSERT_TRUE(blob.has_value());
    const ShaderExpansion loaded = expand_shader_includes(
        "assets/shaders/good.wgsl", files.at("assets/shaders/good.wgsl"), reader_of(files));
    ASSERT_TRUE(loaded.shader.has_value());
    EXPECT_EQ(std::string(blob->begin(), blob->end()), loaded.shader->text);
    const std::vector<std::uint8_t> depfile = fixture_bytes(tree.path() / "out.d");
    const std::string rule(depfile.begin(), depfile.end());
    // The depfile must name the output target and each file that went in, including
    // include/v.wgsl, which good.wgsl reaches only through include/u.wgsl.
    for (const char* name : {"out.bin:", "assets/shaders/good.wgsl", "assets/shaders/include/u.wgsl",
                             "assets/shaders/include/v.wgsl"}) {
        EXPECT_NE(rule.find(name), std::string::npos) << name << " not in " << rule;
    }

    struct Failure {
        const char* shader;
        const char* message;
    };
    for (const Failure& f : {Failure{"assets/shaders/missing.wgsl",
                                     "assets/shaders/missing.wgsl:3: #include \"gone.wgsl\""},
                             Failure{"assets/shaders/cycle.wgsl",
                                     "assets/shaders/include/back.wgsl:2: #include \"cycle.wgsl\" "
                                     "is a cycle"}}) {
        SCOPED_TRACE(f.shader);
        // The blob from the earlier run is removed first, so the existence check below proves the
        // failing run wrote no output.
        std::filesystem::remove(tree.path() / "out.bin");
        const ProcessResult failed = pack(f.shader);
        // exit_code is an optional; comparing with optional(0) also accepts a run that ended
        // without an exit code as failed.
        EXPECT_NE(failed.exit_code, std::optional<int>(0));
        EXPECT_NE(failed.err.find(f.message), std::string::npos) << failed.err;
        EXPECT_FALSE(std::filesystem::exists(tree.path() / "out.bin"));
    }
}

// The packer (a compiled-in build) and --assets (the store over a folder) read includes through
// the one expander with the same rules: each shader here gives both the same text or both the
// same error, whether its includes sit in comments, are spelled oddly or point outside.
TEST(ShaderIncludes, ThePackerAndTheAuthoringFolderAgree) {
    const TempFolder tree;
    const std::string outside = (tree.path() / "outside.txt").generic_string();
    write_text_file(tree.path() / "outside.txt", "OUTSIDE\n");
    write_text_file(tree.path() / "assets/shaders/inc.wgsl", "INC\n");
    // include/u.wgsl reaches inc.wgsl through its own include, so the two-spellings case expands U
    // and INC exactly once.
    write_text_file(tree.path() / "assets/shaders/include/u.wgsl", "U\n#include \"inc.wgsl\"\n");
    struct Agreement {
        const char* what;
        std::string shader;
        const char* error;  // a part of the message both give, or nullptr when both expand
    };
    const Agreement cases[] = {
        {"in a block comment", "/*\n#include \"include/not_written_yet.wgsl\"\n*/\n", nullptr},
        {"in a nested block comment",
         "/* /* */\n#include \"include/u.wgsl\"\n*/\n#include \"inc.wgsl\"\n", nullptr},
        {"one file under two spellings",
         "#include \"include\\u.wgsl\"\n#include \"include/u.wgsl\"\n", nullptr},
        {"./", "#include \"inc.wgsl\"\n#include \"./inc.wgsl\"\n",
         "assets/shaders/top.wgsl:2: #include \"./inc.wgsl\": include names are relative"},
        {"../ out of the folder", "\n#include \"../../outside.txt\"\n",
         "assets/shaders/top.wgsl:2: #include \"../../outside.txt\": include names"},
        {"an absolute name", fmt::format("#include \"{}\"\n", outside),
         "assets/shaders/top.wgsl:1: #include \"/"},
        {"a name spelled in another case", "#include \"INC.wgsl\"\n",
         "assets/shaders/top.wgsl:1: #include \"INC.wgsl\": no such file"},
    };
    // The folder store and the packer read the same tree; each case rewrites top.wgsl before both
    // are run on it.
    const AssetStore folder = AssetStore::from_directory(tree.path());
    for (const Agreement& c : cases) {
        SCOPED_TRACE(c.what);
        write_text_file(tree.path() / "assets/shaders/top.wgsl", c.shader);
        std::filesystem::remove(tree.path() / "out.bin");
        const ProcessResult packed = run_process(
            std::string(LUMOX_BINARY_DIR) + "/asset_packer",
            {"--key", LUMOX_ASSET_KEY_HEX, "--shader", "assets/shaders/top.wgsl",
             tree.path().string(), (tree.path() / "out.d").string(),
             (tree.path() / "assets/shaders/top.wgsl").string(),
             (tree.path() / "out.bin").string()});
        // The name is relative to the shaders folder; an engaged result only says the shader was
        // found, and `shader` or `error` then says whether expansion worked.
        const std::optional<ShaderExpansion> authored = expand_pass_shader(folder, "top.wgsl");
        ASSERT_TRUE(authored.has_value());
        // On success both must give identical text, and the depfile must not name outside.txt.
        if (c.error == nullptr) {
            ASSERT_EQ(packed.exit_code, 0) << packed.err;
            ASSERT_TRUE(authored->shader.has_value()) << authored->error;
            const std::optional<std::vector<std::uint8_t>> blob =
                unpack_blob(fixture_bytes(tree.path() / "out.bin"), asset_key());
            ASSERT_TRUE(blob.has_value());
            EXPECT_EQ(std::string(blob->begin(), blob->end()), authored->shader->text);
            const std::vector<std::uint8_t> depfile = fixture_bytes(tree.path() / "out.d");
            EXPECT_EQ(std::string(depfile.begin(), depfile.end()).find("outside"),
                      std::string::npos);
        } else {
            // On failure neither side may produce output: the packer exits non-zero and writes no
            // blob, and the folder store returns no shader.
            EXPECT_NE(packed.exit_code, std::optional<int>(0));
            EXPECT_FALSE(std::filesystem::exists(tree.path() / "out.bin"));
            EXPECT_FALSE(authored->shader.has_value());
            EXPECT_TRUE(authored->error.starts_with(c.error)) << authored->error;
            // The packer's stderr must contain the folder's whole message, so both report the same
            // file, line and wording, not only the prefix this case lists.
            EXPECT_NE(packed.err.find(authored->error), std::string::npos) << packed.err;
        }
    }
}

}  // namespace
