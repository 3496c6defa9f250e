#include "main/shell/command_line.h"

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
    std::size_t i = 0;
    while (i < args.size()) {
        const std::string_view arg = args[i];
        if (arg == "--res") {
            if (i + 1 >= args.size()) {
                error(kResMissing);
                i += 1;
            } else if (const auto height = parse_render_height(args[i + 1])) {
                result.render_height = *height;
                i += 2;
            } else {
                error(kResInvalid);
                i += 1;  // the rejected value is examined next, like any other argument
            }
        } else if (arg == "--start") {
            if (i + 1 >= args.size()) {
                error(kStartMissing);
                i += 1;
            } else if (const auto start = parse_start_seconds(args[i + 1])) {
                result.start_seconds = *start;
                i += 2;
            } else {
                error(kStartInvalid);
                i += 1;  // the rejected value is examined next, like any other argument
            }
        } else if (arg == "--help") {
            result.messages.push_back({ConsoleLine::Stream::out, std::string(kUsageLine)});
            result.help = true;
            return result;
        } else if (arg == "--assets") {
            if (i + 1 >= args.size()) {
                error(kAssetsMissing);
                i += 1;
            } else if (looks_like_option(args[i + 1])) {
                error("Error: '--assets' expects a folder, not the option '" +
                      std::string(args[i + 1]) + "'.");
                i += 1;  // the option is examined next, as itself
            } else {
                result.assets_dir = std::string(args[i + 1]);
                i += 2;
            }
        } else {
            i += 1;
        }
    }
    return result;
}
