// The command line, checked twice from one table: the pure parser, and the real program's
// console output and exit status. The program runs without a display, so past parsing it stops
// at the event loop; only what it prints before that, and the exit of --help, are compared.
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "main/shell/command_line.h"
#include "support/run_process.h"
#include "support/test_files.h"

namespace {

// Each expected error ends in a line break because error_text adds one per error line and the
// program test compares these strings against the start of the real standard error.
constexpr std::string_view kMissing = "Error: '--res' flag provided but no value found.\n";
constexpr std::string_view kInvalid = "Error: '--res' expects a valid positive number (u32).\n";
constexpr std::string_view kAssetsMissing = "Error: '--assets' flag provided but no value found.\n";

// Builds the error expected when --assets is followed by one of our options, e.g. "--res" gives
// "Error: '--assets' expects a folder, not the option '--res'.\n".
std::string assets_not_option(std::string_view option) {
    return "Error: '--assets' expects a folder, not the option '" + std::string(option) + "'.\n";
}

// One row serves both tests below: the parser test checks help, height and err, and the program
// test checks out, err and, for help rows, the exit status.
struct Case {
    std::vector<std::string> args;
    std::string out;  // the whole of standard output up to the event loop
    // The parser test compares this exactly, but the program test only as a prefix, since the
    // running program may print more after it. An empty string therefore asserts nothing about the
    // program's standard error.
    std::string err;  // what standard error starts with
    bool help = false;
    // The height expected when no accepted --res is given, and the one kept when a later --res is
    // rejected.
    std::uint32_t height = 1080;
};

// For example, 720 gives "Resolution is set to: 720p\n", the only standard output expected from
// rows without --help.
std::string resolution_line(std::uint32_t h) { return "Resolution is set to: " + std::to_string(h) + "p\n"; }

// What the parse would print on standard error, a line each.
std::string error_text(const CommandLine& parsed) {
    // Output lines are dropped and error lines are kept in order, each with its line break, so two
    // errors compare as one joined string. No errors give "", which is what the accepting rows
    // expect.
    std::string err;
    for (const ConsoleLine& line : parsed.messages) {
        if (line.stream == ConsoleLine::Stream::err) err += line.text + "\n";
    }
    return err;
}

// What --help prints: the usage line first, as it always was, then the options.
std::string usage() {
    // The whole standard output expected from a --help row, which takes the place of the
    // resolution line.
    std::string text;
    for (const std::string_view line : kHelpLines) text += std::string(line) + "\n";
    return text;
}

std::vector<Case> cases() {
    // Copied once so that the many rejecting rows stay short.
    const std::string e(kInvalid);
    // The rows encode these rules: the largest u32, 4294967295, is kept while one past it is
    // refused; a later --res overrides an earlier one, but a rejected later value keeps the
    // earlier height. A value that is refused, such as "--help" after --res, is still examined as
    // an argument of its own. "--res=720" and "--RES" are ignored without any error, as are stray
    // words.
    return {
        {{}, resolution_line(1080), "", false, 1080},
        {{"--res", "720"}, resolution_line(720), "", false, 720},
        {{"--res", "+720"}, resolution_line(720), "", false, 720},
        {{"--res"}, resolution_line(1080), std::string(kMissing), false, 1080},
        {{"--res", "abc"}, resolution_line(1080), e, false, 1080},
        {{"--res", "-720"}, resolution_line(1080), e, false, 1080},
        {{"--res", "4294967296"}, resolution_line(1080), e, false, 1080},
        {{"--res", "4294967295"}, resolution_line(4294967295u), "", false, 4294967295u},
        {{"--res", "0"}, resolution_line(1080), e, false, 1080},
        {{"--res", "+"}, resolution_line(1080), e, false, 1080},
        {{"--res", ""}, resolution_line(1080), e, false, 1080},
        {{"--res", " 720"}, resolution_line(1080), e, false, 1080},
        {{"--res", "++720"}, resolution_line(1080), e, false, 1080},
        {{"--res", "99999999999999999999999"}, resolution_line(1080), e, false, 1080},
        {{"--res", "720", "--res", "480"}, resolution_line(480), "", false, 480},
        {{"--res", "720", "--res", "x"}, resolution_line(720), e, false, 720},
        {{"--res", "--help"}, usage(), e, true, 1080},
        {{"--res", "abc", "--help"}, usage(), e, true, 1080},
        {{"--help", "--res", "720"}, usage(), "", true, 1080},
        {{"--help", "--res"}, usage(), "", true, 1080},
        {{"foo", "--res", "600", "bar"}, resolution_line(600), "", false, 600},
        {{"--res=720"}, resolution_line(1080), "", false, 1080},
        {{"--RES", "720"}, resolution_line(1080), "", false, 1080},
        {{"--res", "--res", "720"}, resolution_line(720), e, false, 720},
        {{"--assets", "--help"}, usage(), assets_not_option("--help"), true, 1080},
        {{"--assets", "--res", "720"}, resolution_line(720), assets_not_option("--res"), false, 720},
        {{"--assets"}, resolution_line(1080), std::string(kAssetsMissing), false, 1080},
    };
}

TEST(CommandLine, ParserFollowsTheTable) {
    for (const Case& c : cases()) {
        // Names the row's arguments in any failure message so the failing row can be found.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The views point into c.args, which lives for the whole loop iteration.
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        const CommandLine parsed = parse_command_line(args);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.render_height, c.height);
        EXPECT_EQ(error_text(parsed), c.err);
    }
}

TEST(CommandLine, ProgramPrintsAndExitsAsTheTableSays) {
    // The built program is found under LUMOX_BINARY_DIR.
    const std::string program = std::string(LUMOX_BINARY_DIR) + "/lumox";
    ProcessOptions options;
    options.env["DISPLAY"] = std::nullopt;        // stop at the event loop, open no window
    // Unset like DISPLAY, so no display server of either kind can be reached.
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    // SDL's dummy driver lets the program start without a sound device.
    options.env["SDL_AUDIODRIVER"] = "dummy";
    for (const Case& c : cases()) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult result = run_process(program, c.args, options);
        EXPECT_EQ(result.out, c.out);
        // substr clips to the output that exists, so a shorter standard error simply fails the
        // comparison. The full standard error is printed on mismatch.
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
        // Only --help rows have a defined exit. The others keep running until they stop at the
        // event loop, so their exit status is not compared.
        if (c.help) {
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.err, c.err);  // nothing else after the usage text
        }
    }
}

// Every option the parser compares an argument with is listed in --help, each at the start of a
// line of its own, so a new option cannot be left out of the help again.
TEST(CommandLine, HelpListsEveryOptionTheParserKnows) {
    // find('\n') marks the end of the first line, which must stay the fixed usage line.
    EXPECT_EQ(usage().substr(0, usage().find('\n')), "Usage: program [--res <number>] e.g. 1080");
    // Reads the parser's source text so the options can be gathered from its string literals.
    const std::vector<std::uint8_t> source =
        fixture_bytes(std::filesystem::path(LUMOX_SOURCE_DIR) / "src/main/shell/command_line.cpp");
    const std::string text(source.begin(), source.end());
    std::set<std::string> options;
    // Matches a whole quoted literal made of two dashes, a lowercase letter, then lowercase
    // letters or dashes. "--contact-sheet" is captured, while "--" alone, "--RES" and messages
    // that merely quote an option are not.
    const std::regex option_literal(R"re("(--[a-z][a-z-]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option_literal);
         it != std::sregex_iterator(); ++it) {
        // The set drops options that are spelled more than once in the source.
        options.insert((*it)[1]);
    }
    // Without this guard, a source that spelled its options differently would give an empty set,
    // and the loop below would pass without checking anything. The ten are --res, --help,
    // --assets, --start, --export, --fps, --from, --to, --crf and --contact-sheet, all used in
    // this file.
    ASSERT_GE(options.size(), 10u) << "the parser's source no longer spells its options";
    for (const std::string& option : options) {
        SCOPED_TRACE(option);
        // The option must begin a line, after two spaces of indent, and be followed by a space.
        // This keeps the usage line from counting and stops "--to" from matching inside a longer
        // name.
        EXPECT_NE(usage().find("\n  " + option + " "), std::string::npos);
    }
}

TEST(CommandLine, AssetsOptionTakesTheNextArgumentUnlessItIsAnOption) {
    struct AssetsCase {
        std::vector<std::string_view> args;
        // Empty when no folder was accepted.
        std::optional<std::string> dir;
        std::uint32_t height;
        std::string err;
        bool help = false;
    };
    // The rows show that a refused value is read again as an option: "--assets --assets x" reports
    // the second --assets yet still takes x. A single dash is accepted as a folder name, and the
    // last --assets wins.
    const std::vector<AssetsCase> table = {
        {{"--assets", "."}, ".", 1080, ""},
        {{"--assets", "dir", "--res", "720"}, "dir", 720, ""},
        {{"--res", "--assets", "d"}, "d", 1080, std::string(kInvalid)},  // examined next
        {{"--assets"}, std::nullopt, 1080, std::string(kAssetsMissing)},
        {{"--assets", "--help"}, std::nullopt, 1080, assets_not_option("--help"), true},
        {{"--assets", "--res", "720"}, std::nullopt, 720, assets_not_option("--res")},
        {{"--assets", "--assets", "x"}, "x", 1080, assets_not_option("--assets")},
        {{"--assets", "--"}, std::nullopt, 1080, assets_not_option("--")},
        {{"--assets", "-dir"}, "-dir", 1080, ""},  // one dash is no option of ours
        {{"--assets", "a", "--assets", "b"}, "b", 1080, ""},
    };
    for (const AssetsCase& c : table) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // These rows hold string_views directly, so they go to the parser unconverted.
        const CommandLine parsed = parse_command_line(c.args);
        // Compared as optionals, so an expected "no folder" must match an absent value, not an
        // empty string.
        EXPECT_EQ(parsed.assets_dir, c.dir);
        EXPECT_EQ(parsed.render_height, c.height);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(error_text(parsed), c.err);
    }
}

TEST(CommandLine, StartTakesSecondsOfZeroOrMore) {
    // The values are read without an exponent, so "1e3" is refused, as are "inf" and "nan". A
    // leading plus is accepted, e.g. "+.25" gives 0.25.
    const std::string bad =
        "Error: '--start' expects a number of seconds (0 or more, e.g. 12.5).\n";
    const std::string missing = "Error: '--start' flag provided but no value found.\n";
    struct StartCase {
        std::vector<std::string_view> args;
        // 0.0 both when --start is absent and when every value given was refused.
        double start;
        std::string err;
        std::uint32_t height = 1080;
    };
    const std::vector<StartCase> table = {
        {{"--start", "12"}, 12.0, ""},
        {{"--start", "12.5"}, 12.5, ""},
        {{"--start", "+.25"}, 0.25, ""},
        {{"--start", "3."}, 3.0, ""},
        {{"--start", "0"}, 0.0, ""},
        {{"--start", "-1"}, 0.0, bad},
        {{"--start", "abc"}, 0.0, bad},
        {{"--start", "."}, 0.0, bad},
        {{"--start", "1.2.3"}, 0.0, bad},
        {{"--start", "1e3"}, 0.0, bad},
        {{"--start", "inf"}, 0.0, bad},
        {{"--start", "nan"}, 0.0, bad},
        {{"--start", ""}, 0.0, bad},
        {{"--start", "1000000"}, 0.0, bad},
        {{"--start"}, 0.0, missing},
        {{"--start", "--res", "720"}, 0.0, bad, 720},  // the rejected value is examined next
        {{"--start", "5", "--start", "x"}, 5.0, bad},
    };
    for (const StartCase& c : table) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine parsed = parse_command_line(c.args);
        // Exact comparison holds because every accepted value here, such as 12.5 and 0.25, is
        // exact in binary.
        EXPECT_EQ(parsed.start_seconds, c.start);
        EXPECT_EQ(parsed.render_height, c.height);
        EXPECT_EQ(error_text(parsed), c.err);
    }
}

}  // namespace

namespace {

TEST(CommandLine, ExportOptionsAreCheckedTogether) {
    // These messages lack the line break, which the rows add themselves so they can be joined.
    const std::string kind_error =
        "Error: '--export' expects a file ending in .mp4 or .mkv, or a folder ending in '/'.";
    const std::string fps_error = "Error: '--fps' expects a whole number from 1 to 240.";
    const std::string crf_error = "Error: '--crf' expects a whole number from 0 to 51.";
    struct ExportCase {
        std::vector<std::string_view> args;
        std::string err;  // every error line, each ending in a line break; empty: accepted
        // Empty means no export request may be made.
        std::optional<ExportKind> kind;
    };
    // Extensions are matched without regard to case, and "out/.mp4" is refused because it has no
    // name before the extension. The options may come in any order, --from must be strictly before
    // --to, and --fps and the rest are errors without --export.
    const std::vector<ExportCase> table = {
        {{"--export", "demo.mp4"}, "", ExportKind::mp4},
        {{"--export", "out/DEMO.MKV"}, "", ExportKind::mkv},
        {{"--export", "frames/"}, "", ExportKind::png_sequence},
        {{"--export", "a.mp4", "--fps", "240", "--from", "1.5", "--to", "3", "--crf", "0"}, "",
         ExportKind::mp4},
        {{"--to", ".5", "--export", "a.mkv", "--fps", "1"}, "", ExportKind::mkv},  // any order
        {{"--export"}, "Error: '--export' flag provided but no value found.\n", std::nullopt},
        {{"--export", "demo.avi"}, kind_error + "\n", std::nullopt},
        {{"--export", "demo"}, kind_error + "\n", std::nullopt},
        {{"--export", "out/.mp4"}, kind_error + "\n", std::nullopt},
        {{"--export", "a.mp4", "--fps", "0"}, fps_error + "\n", std::nullopt},
        {{"--export", "a.mp4", "--fps", "241"}, fps_error + "\n", std::nullopt},
        {{"--export", "a.mp4", "--fps", "+60"}, fps_error + "\n", std::nullopt},
        {{"--export", "a.mp4", "--fps", "29.97"}, fps_error + "\n", std::nullopt},
        {{"--export", "a.mp4", "--crf", "52"}, crf_error + "\n", std::nullopt},
        {{"--export", "a.mp4", "--crf", "-1"}, crf_error + "\n", std::nullopt},
        {{"--export", "a.mp4", "--from", "3", "--to", "1"},
         "Error: '--from' must be before '--to'.\n", std::nullopt},
        {{"--export", "a.mp4", "--from", "2", "--to", "2"},
         "Error: '--from' must be before '--to'.\n", std::nullopt},
        {{"--export", "a.mp4", "--from", "-1"},
         "Error: '--from' expects a time in seconds, 0 or more.\n", std::nullopt},
        {{"--export", "a.mp4", "--to", "1e3"},
         "Error: '--to' expects a time in seconds, 0 or more.\n", std::nullopt},
        {{"--export", "a.mp4", "--to", "."},
         "Error: '--to' expects a time in seconds, 0 or more.\n", std::nullopt},
        {{"--export", "a.mp4", "--fps"}, "Error: '--fps' flag provided but no value found.\n",
         std::nullopt},
        {{"--fps", "30"},
         "Error: '--fps', '--from', '--to' and '--crf' only apply with '--export'.\n",
         std::nullopt},
        // Every problem is reported, not only the first.
        {{"--export", "x.avi", "--fps", "0"}, fps_error + "\n" + kind_error + "\n", std::nullopt},
    };
    for (const ExportCase& c : table) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine parsed = parse_command_line(c.args);
        EXPECT_EQ(error_text(parsed), c.err);
        // Any error line must mark the parse as failed, and no error line may.
        EXPECT_EQ(parsed.failed, !c.err.empty());
        EXPECT_EQ(parsed.export_request.has_value(), c.kind.has_value());
        // The kind is compared only when both a request and an expected kind exist, since the
        // check above has already compared their presence.
        if (parsed.export_request && c.kind) {
            EXPECT_EQ(parsed.export_request->kind, *c.kind);
        }
    }
}

TEST(CommandLine, ExportValuesReachTheRequest) {
    const std::vector<std::string_view> args = {"--export", "v.mkv", "--fps", "24", "--from",
                                                "1.25", "--crf", "23"};
    const CommandLine parsed = parse_command_line(args);
    ASSERT_TRUE(parsed.export_request);
    const ExportRequest& r = *parsed.export_request;
    EXPECT_EQ(r.target, "v.mkv");
    EXPECT_EQ(r.fps, 24u);
    EXPECT_EQ(r.from_seconds, 1.25);
    // Without --to, the request carries no end time.
    EXPECT_EQ(r.to_seconds, std::nullopt);
    EXPECT_EQ(r.crf, 23);
    // Without --fps, the rate expected is 60.
    EXPECT_EQ(parse_command_line(std::vector<std::string_view>{"--export", "a.mp4"})
                  .export_request->fps,
              60u);
}

TEST(CommandLine, ContactSheetTakesOnePngFileAndNotAnExport) {
    const std::string not_png = "Error: '--contact-sheet' expects a file ending in .png.\n";
    struct SheetCase {
        std::vector<std::string_view> args;
        std::string err;
        std::optional<std::string> sheet;
    };
    // As with exports, the extension is matched without regard to case. Given alongside --export
    // it is an error, yet the sheet path is still recorded.
    const std::vector<SheetCase> table = {
        {{"--contact-sheet", "docs/sheet.png"}, "", "docs/sheet.png"},
        {{"--res", "270", "--contact-sheet", "S.PNG"}, "", "S.PNG"},
        {{"--contact-sheet", "sheet.jpg"}, not_png, std::nullopt},
        {{"--contact-sheet", ".png"}, not_png, std::nullopt},
        {{"--contact-sheet"}, "Error: '--contact-sheet' flag provided but no value found.\n",
         std::nullopt},
        {{"--contact-sheet", "a.png", "--export", "a.mp4"},
         "Error: '--contact-sheet' and '--export' cannot be used together.\n", "a.png"},
    };
    for (const SheetCase& c : table) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine parsed = parse_command_line(c.args);
        EXPECT_EQ(error_text(parsed), c.err);
        EXPECT_EQ(parsed.failed, !c.err.empty());
        EXPECT_EQ(parsed.contact_sheet, c.sheet);
    }
}

TEST(CommandLine, RejectedResStopsAnExportOrContactSheetButNotTheLiveDemo) {
    struct ResCase {
        std::vector<std::string_view> args;
        bool failed;
        std::uint32_t height;
    };
    // failed is expected only when an export or contact sheet is requested and the last --res
    // given was refused. For the live demo, a refused --res leaves the previous height and the run
    // goes on.
    const std::vector<ResCase> table = {
        {{"--export", "a.mp4", "--res", "0"}, true, 1080},
        {{"--res", "0", "--export", "frames/"}, true, 1080},
        {{"--export", "a.mp4", "--res"}, true, 1080},
        {{"--res", "--export", "a.mkv"}, true, 1080},  // the option is examined next, as itself
        {{"--contact-sheet", "s.png", "--res", "x"}, true, 1080},
        {{"--res", "54", "--res", "0", "--contact-sheet", "s.png"}, true, 54},  // the last counts
        {{"--res", "0", "--res", "54", "--export", "a.mp4"}, false, 54},        // a later valid one
        {{"--res", "-1", "--res", "+36", "--contact-sheet", "s.png"}, false, 36},
        {{"--res", "0"}, false, 1080},  // the live demo: the message, then the previous height
        {{"--res", "720", "--res"}, false, 720},
    };
    for (const ResCase& c : table) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine parsed = parse_command_line(c.args);
        EXPECT_EQ(parsed.failed, c.failed);
        EXPECT_EQ(parsed.render_height, c.height);
        // Every row, even an accepted one, must still report its refused --res.
        EXPECT_NE(error_text(parsed).find("'--res'"), std::string::npos);
    }
}

// An export starts where the live demo would (--start) unless --from says otherwise; a rejected
// --start or --assets stops it as a rejected --res does, while the live demo goes on.
TEST(CommandLine, ExportStartsAtStartUnlessFromIsGiven) {
    struct StartCase {
        std::vector<std::string_view> args;
        // Empty means the export starts from the beginning.
        std::optional<double> from;  // the request's, when there is one
        bool failed = false;
    };
    // --start sets the export's start only when no --from is given, whichever comes first. The
    // later of two --start values counts, and a refused later one fails the export while keeping
    // the earlier 5.0.
    const std::vector<StartCase> table = {
        {{"--start", "66", "--to", "66.1", "--export", "x/"}, 66.0},
        {{"--export", "a.mp4", "--start", "12.5"}, 12.5},                  // any order
        {{"--start", "66", "--from", "10", "--export", "a.mp4"}, 10.0},    // --from wins
        {{"--from", "0", "--start", "66", "--export", "a.mp4"}, 0.0},
        {{"--export", "a.mp4"}, std::nullopt},                             // from the beginning
        {{"--start", "x", "--start", "5", "--export", "a.mkv"}, 5.0},      // a later valid one
        {{"--start", "5", "--start", "x", "--export", "a.mkv"}, 5.0, true},
        {{"--export", "a.mp4", "--start"}, std::nullopt, true},
        {{"--assets", "--export", "a.mp4"}, std::nullopt, true},  // examined next, as itself
        {{"--export", "a.mp4", "--assets"}, std::nullopt, true},
        {{"--contact-sheet", "s.png", "--start", "-1"}, std::nullopt, true},
        {{"--start", "x"}, std::nullopt, false},  // the live demo: the message, then from 0
        {{"--assets"}, std::nullopt, false},
    };
    for (const StartCase& c : table) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine parsed = parse_command_line(c.args);
        // Prints the error lines on mismatch, to show what caused the failure.
        EXPECT_EQ(parsed.failed, c.failed) << error_text(parsed);
        // Rows with no request have nothing to compare for the start time.
        if (parsed.export_request) {
            EXPECT_EQ(parsed.export_request->from_seconds, c.from);
        }
    }
}

TEST(CommandLine, ProgramStopsOnABadExportOptionBeforeAnyWork) {
    const std::string program = std::string(LUMOX_BINARY_DIR) + "/lumox";
    ProcessOptions options;
    options.env["DISPLAY"] = std::nullopt;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    options.env["SDL_AUDIODRIVER"] = "dummy";
    // Every output path points inside this empty folder, so anything written would show up there.
    const TempFolder folder;
    const std::string video = (folder.path() / "x.mp4").string();
    const std::string sheet = (folder.path() / "x.png").string();
    // Each argument list has exactly one bad export or contact-sheet option.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--export", (folder.path() / "x.avi").string()},
          std::vector<std::string>{"--export", video, "--fps", "0"},
          std::vector<std::string>{"--export", video, "--res", "0"},
          std::vector<std::string>{"--export", video, "--res"},
          std::vector<std::string>{"--contact-sheet", sheet, "--res", "0"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult result = run_process(program, args, options);
        // 2 is the status expected for a rejected export or contact sheet, unlike the 0 of --help.
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");  // no resolution line: nothing started
        EXPECT_NE(result.err.find("Error: "), std::string::npos);
        // The folder must still be empty: no video, frame or sheet was written.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

}  // namespace
