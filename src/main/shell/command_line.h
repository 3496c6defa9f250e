// Command-line parsing: pure, no I/O. The caller prints the returned lines in order and acts on
// the result, so every message and edge case can be tested without starting the program.
//
// `--res <number>` sets the render height (an unsigned 32-bit decimal, 1 and up, one optional
// leading "+"); a rejected value is itself examined as the next argument. The live demo then
// keeps the previous height, but with `--export` or `--contact-sheet` a rejected `--res` that
// no valid one follows sets `failed` (so do a rejected `--start` and `--assets`). `--help`
// prints the usage line and a line for every option (kHelpLines) and ends parsing at once.
// `--assets <dir>` is an authoring option: serve loose asset files from <dir> instead of the
// compiled-in ones; a missing value, or an option where the folder should be, is an error and
// that next argument is examined as an option (whether the folder exists is the caller's to
// check). `--start <seconds>` starts the music, and so the
// clock, that far in (a decimal of 0 or more, fractions allowed); a rejected value is examined
// as the next argument, like --res's. `--export <target>` with `--fps`, `--from`,
// `--to` and `--crf` asks for a video or PNG export instead of the window, from `--start` when
// no `--from` is given; a bad export option
// sets `failed`, since starting a long export with a setting the user did not mean helps
// nobody. `--contact-sheet <file.png>` asks for one still of every phase instead (not together
// with `--export`). Everything else is ignored without a message.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_request.h"

inline constexpr std::uint32_t kDefaultRenderHeight = 1080;
inline constexpr std::string_view kUsageLine = "Usage: program [--res <number>] e.g. 1080";

// What --help prints, line by line: the usage line, then every option the parser knows.
inline constexpr std::array<std::string_view, 17> kHelpLines = {
    kUsageLine,
    "Options:",
    "  --res <number>        render height in lines (default 1080), 21:9 wide",
    "  --start <seconds>     start the music, and the picture with it, that far in",
    "  --assets <dir>        authoring: play <dir>/assets instead of the built-in",
    "                        files and reload what is saved",
    "  --export <target>     render a video (file.mp4, file.mkv) or PNG frames and",
    "                        the soundtrack (a folder: dir/) instead of playing",
    "  --fps <number>        export: frames per second, 1 to 240 (default 60)",
    "  --from <seconds>      export: the first demo second (default: the start)",
    "  --to <seconds>        export: the demo second to stop at (default: the end)",
    "  --crf <number>        export: video quality, 0 (best) to 51 (default 18)",
    "  --contact-sheet <file.png>",
    "                        write one still from the middle of every phase",
    "  --help                print this text and exit",
    "Keys: Escape quits, S prints a line; with --assets also Space (pause), the",
    "arrows, Page Up/Down and Home (seek), R (reload), H (HUD), L (loop a phase).",
};

struct ConsoleLine {
    enum class Stream { out, err };
    Stream stream;
    std::string text;  // without the line break
};

struct CommandLine {
    std::uint32_t render_height = kDefaultRenderHeight;
    std::optional<std::string> assets_dir;
    double start_seconds = 0.0;
    bool help = false;                  // the process should end with status 0 after the lines
    std::optional<ExportRequest> export_request;
    std::optional<std::string> contact_sheet;  // a .png file to write the phase stills to
    bool failed = false;                // the process should end with status 2 after the lines
    std::vector<ConsoleLine> messages;  // in the order they must be written
};

// `args` excludes the program path.
CommandLine parse_command_line(std::span<const std::string_view> args);

// Parses an unsigned 32-bit decimal of 1 or more: an optional single "+", then digits only.
std::optional<std::uint32_t> parse_render_height(std::string_view text);

// Parses a plain decimal number of seconds, 0 or more and below a million: digits with at most
// one point, an optional single "+"; no exponent, sign "-", infinity or NaN.
std::optional<double> parse_start_seconds(std::string_view text);
