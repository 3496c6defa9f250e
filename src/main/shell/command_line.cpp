#include "main/shell/command_line.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace {

constexpr std::string_view kResMissing = "Error: '--res' flag provided but no value found.";
constexpr std::string_view kResInvalid = "Error: '--res' expects a valid positive number (u32).";
constexpr std::string_view kStartMissing = "Error: '--start' flag provided but no value found.";
constexpr std::string_view kStartInvalid =
    "Error: '--start' expects a number of seconds (0 or more, e.g. 12.5).";
constexpr double kLatestStart = 1e6;
constexpr std::string_view kAssetsMissing = "Error: '--assets' flag provided but no value found.";

#ifdef _WIN32
constexpr std::string_view kExportKindUnknown =
    "Error: '--export' expects a file ending in .mp4 or .mkv, or a folder ending in '\\' or '/'.";
#else
constexpr std::string_view kExportKindUnknown =
    "Error: '--export' expects a file ending in .mp4 or .mkv, or a folder ending in '/'.";
#endif
constexpr std::string_view kFpsInvalid = "Error: '--fps' expects a whole number from 1 to 240.";
constexpr std::string_view kCrfInvalid = "Error: '--crf' expects a whole number from 0 to 51.";
constexpr std::string_view kRangeReversed = "Error: '--from' must be before '--to'.";
constexpr std::string_view kExportOnly =
    "Error: '--fps', '--from', '--to' and '--crf' only apply with '--export'.";

// Export options are gathered while reading and checked together at the end, since --from and
// --to may come in either order.
struct ExportArgs {
    std::optional<std::string> target;
    ExportRequest request;
    bool export_only_option = false;  // one of the options that mean nothing without --export
};

bool is_export_option(std::string_view arg) {
    return arg == "--export" || arg == "--fps" || arg == "--from" || arg == "--to" ||
           arg == "--crf";
}

// Digits only, 0 to `max`.
std::optional<std::uint32_t> parse_whole_number(std::string_view text, std::uint32_t max) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// Reads one export option and its value into `args`; returns the error line, if any. The value
// is consumed even when rejected: the program stops on any export error, so there is nothing to
// gain from examining it again.
std::optional<std::string> read_export_option(std::string_view option, std::string_view value,
                                              ExportArgs& args) {
    const auto seconds_error = [&] {
        return "Error: '" + std::string(option) + "' expects a time in seconds, 0 or more.";
    };
    if (option == "--export") {
        args.target = std::string(value);
        return std::nullopt;
    }
    args.export_only_option = true;
    if (option == "--fps") {
        const auto fps = parse_whole_number(value, kMaxExportFps);
        if (!fps || *fps == 0) return std::string(kFpsInvalid);
        args.request.fps = *fps;
    } else if (option == "--crf") {
        const auto crf = parse_whole_number(value, static_cast<std::uint32_t>(kMaxExportCrf));
        if (!crf) return std::string(kCrfInvalid);
        args.request.crf = static_cast<int>(*crf);
    } else if (option == "--from") {
        args.request.from_seconds = parse_export_seconds(value);
        if (!args.request.from_seconds) return seconds_error();
    } else {
        args.request.to_seconds = parse_export_seconds(value);
        if (!args.request.to_seconds) return seconds_error();
    }
    return std::nullopt;
}

// The checks that need every export option: the target's kind, the range, options without a
// target. `start` is where the live demo would start: an export without --from starts there.
void finish_export_request(ExportArgs& args, std::optional<double> start, CommandLine& result) {
    auto error = [&](std::string_view text) {
        result.messages.push_back({ConsoleLine::Stream::err, std::string(text)});
        result.failed = true;
    };
    if (!args.target) {
        if (args.export_only_option) error(kExportOnly);
        return;
    }
    const std::optional<ExportKind> kind = export_kind(*args.target);
    if (!kind) error(kExportKindUnknown);
    const ExportRequest& r = args.request;
    if (r.from_seconds && r.to_seconds && !(*r.from_seconds < *r.to_seconds)) {
        error(kRangeReversed);
    }
    if (result.failed) return;
    if (!args.request.from_seconds) args.request.from_seconds = start;
    args.request.target = *args.target;
    args.request.kind = *kind;
    result.export_request = args.request;
}
constexpr std::string_view kContactSheetMissing =
    "Error: '--contact-sheet' flag provided but no value found.";
constexpr std::string_view kContactSheetNotPng =
    "Error: '--contact-sheet' expects a file ending in .png.";
constexpr std::string_view kContactSheetWithExport =
    "Error: '--contact-sheet' and '--export' cannot be used together.";

bool ends_with_png(std::string_view path) {
    if (path.size() <= 4) return false;
    std::string ending(path.substr(path.size() - 4));
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".png";
}

// Every option of this program starts so; a folder that does can be given as ./--name.
bool looks_like_option(std::string_view arg) { return arg.starts_with("--"); }

}  // namespace

std::optional<std::uint32_t> parse_render_height(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Stop early so an arbitrarily long digit string cannot overflow the accumulator.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<double> parse_start_seconds(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    bool digit = false;
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit || points > 1) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                              std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!(value >= 0.0 && value < kLatestStart)) return std::nullopt;
    return value;
}

CommandLine parse_command_line(std::span<const std::string_view> args) {
    CommandLine result;
    auto error = [&](std::string_view text) {
        result.messages.push_back({ConsoleLine::Stream::err, std::string(text)});
    };
    ExportArgs export_args;
    // The last --res (--start, --assets) was rejected: the live demo goes on without it, an
    // export or a contact sheet does not (see the end).
    bool res_rejected = false;
    bool start_rejected = false;
    bool assets_rejected = false;
    std::optional<double> start;
    std::size_t i = 0;
    while (i < args.size()) {
        const std::string_view arg = args[i];
        if (arg == "--res") {
            if (i + 1 >= args.size()) {
                error(kResMissing);
                res_rejected = true;
                i += 1;
            } else if (const auto height = parse_render_height(args[i + 1])) {
                result.render_height = *height;
                res_rejected = false;
                i += 2;
            } else {
                error(kResInvalid);
                res_rejected = true;
                i += 1;  // the rejected value is examined next, like any other argument
            }
        } else if (arg == "--start") {
            if (i + 1 >= args.size()) {
                error(kStartMissing);
                start_rejected = true;
                i += 1;
            } else if (const auto seconds = parse_start_seconds(args[i + 1])) {
                start = seconds;
                result.start_seconds = *seconds;
                start_rejected = false;
                i += 2;
            } else {
                error(kStartInvalid);
                start_rejected = true;
                i += 1;  // the rejected value is examined next, like any other argument
            }
        } else if (arg == "--help") {
            for (const std::string_view line : kHelpLines) {
                result.messages.push_back({ConsoleLine::Stream::out, std::string(line)});
            }
            result.help = true;
            return result;
        } else if (arg == "--assets") {
            if (i + 1 >= args.size()) {
                error(kAssetsMissing);
                assets_rejected = true;
                i += 1;
            } else if (looks_like_option(args[i + 1])) {
                error("Error: '--assets' expects a folder, not the option '" +
                      std::string(args[i + 1]) + "'.");
                assets_rejected = true;
                i += 1;  // the option is examined next, as itself
            } else {
                result.assets_dir = std::string(args[i + 1]);
                assets_rejected = false;
                i += 2;
            }
        } else if (is_export_option(arg)) {
            if (i + 1 >= args.size()) {
                error("Error: '" + std::string(arg) + "' flag provided but no value found.");
                result.failed = true;
                i += 1;
            } else {
                if (auto problem = read_export_option(arg, args[i + 1], export_args)) {
                    error(*problem);
                    result.failed = true;
                }
                i += 2;
            }
        } else if (arg == "--contact-sheet") {
            if (i + 1 >= args.size()) {
                error(kContactSheetMissing);
                result.failed = true;
                i += 1;
            } else {
                if (!ends_with_png(args[i + 1])) {
                    error(kContactSheetNotPng);
                    result.failed = true;
                } else {
                    result.contact_sheet = std::string(args[i + 1]);
                }
                i += 2;
            }
        } else {
            i += 1;
        }
    }
    finish_export_request(export_args, start, result);
    if (result.contact_sheet && result.export_request) {
        error(kContactSheetWithExport);
        result.failed = true;
    }
    // Its message is already out; a long export at a height, from a time or of assets nobody
    // asked for helps nobody.
    const bool rejected = res_rejected || start_rejected || assets_rejected;
    if (rejected && (result.contact_sheet || result.export_request)) result.failed = true;
    return result;
}
