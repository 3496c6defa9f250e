// The command line, checked twice from one table: the pure parser, and the real program's
// console output and exit status. The program runs without a display, so past parsing it stops
// at the event loop; only what it prints before that, and the exit of --help, are compared.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "main/shell/command_line.h"
#include "support/run_process.h"

namespace {

constexpr std::string_view kMissing = "Error: '--res' flag provided but no value found.\n";
constexpr std::string_view kInvalid = "Error: '--res' expects a valid positive number (u32).\n";
constexpr std::string_view kAssetsMissing = "Error: '--assets' flag provided but no value found.\n";

std::string assets_not_option(std::string_view option) {
    return "Error: '--assets' expects a folder, not the option '" + std::string(option) + "'.\n";
}

struct Case {
    std::vector<std::string> args;
    std::string out;  // the whole of standard output up to the event loop
    std::string err;  // what standard error starts with
    bool help = false;
    std::uint32_t height = 1080;
};

std::string resolution_line(std::uint32_t h) { return "Resolution is set to: " + std::to_string(h) + "p\n"; }

// The usage line alone: the authoring options are documented in the README.
std::string usage() { return "Usage: program [--res <number>] e.g. 1080\n"; }

std::vector<Case> cases() {
    const std::string e(kInvalid);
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
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        const CommandLine parsed = parse_command_line(args);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.render_height, c.height);
        std::string err;
        for (const ConsoleLine& line : parsed.messages) {
            if (line.stream == ConsoleLine::Stream::err) err += line.text + "\n";
        }
        EXPECT_EQ(err, c.err);
    }
}

TEST(CommandLine, ProgramPrintsAndExitsAsTheTableSays) {
    const std::string program = std::string(LUMOX_BINARY_DIR) + "/lumox";
    ProcessOptions options;
    options.env["DISPLAY"] = std::nullopt;        // stop at the event loop, open no window
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    options.env["SDL_AUDIODRIVER"] = "dummy";
    for (const Case& c : cases()) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult result = run_process(program, c.args, options);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
        if (c.help) {
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.err, c.err);  // nothing else after the usage text
        }
    }
}

TEST(CommandLine, AssetsOptionTakesTheNextArgumentUnlessItIsAnOption) {
    struct AssetsCase {
        std::vector<std::string_view> args;
        std::optional<std::string> dir;
        std::uint32_t height;
        std::string err;
        bool help = false;
    };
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
        const CommandLine parsed = parse_command_line(c.args);
        EXPECT_EQ(parsed.assets_dir, c.dir);
        EXPECT_EQ(parsed.render_height, c.height);
        EXPECT_EQ(parsed.help, c.help);
        std::string err;
        for (const ConsoleLine& line : parsed.messages) {
            if (line.stream == ConsoleLine::Stream::err) err += line.text + "\n";
        }
        EXPECT_EQ(err, c.err);
    }
}

TEST(CommandLine, StartTakesSecondsOfZeroOrMore) {
    const std::string bad =
        "Error: '--start' expects a number of seconds (0 or more, e.g. 12.5).\n";
    const std::string missing = "Error: '--start' flag provided but no value found.\n";
    struct StartCase {
        std::vector<std::string_view> args;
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
        EXPECT_EQ(parsed.start_seconds, c.start);
        EXPECT_EQ(parsed.render_height, c.height);
        std::string err;
        for (const ConsoleLine& line : parsed.messages) {
            if (line.stream == ConsoleLine::Stream::err) err += line.text + "\n";
        }
        EXPECT_EQ(err, c.err);
    }
}

}  // namespace
