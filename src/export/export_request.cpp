#include "export/export_request.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "main/base/decimal_chars.h"

namespace {

bool ends_with_no_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != suffix[i]) return false;
    }
    return true;
}

// Windows takes both separators in a path; elsewhere a backslash is part of a name.
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

// A tiny slack for products such as 1.1 x 60 = 66.00000000000001: no real time is that close
// to a frame boundary without meaning to be on it.
constexpr double kFrameSlack = 1e-6;

std::int64_t first_frame_at_or_after(double seconds, std::uint32_t fps) {
    return static_cast<std::int64_t>(std::ceil(seconds * fps - kFrameSlack));
}

}  // namespace

std::optional<ExportKind> export_kind(std::string_view target) {
    if (target.empty()) return std::nullopt;
    if (kSeparators.find(target.back()) != std::string_view::npos) return ExportKind::png_sequence;
    // A bare ".mp4" names no file.
    const std::size_t slash = target.find_last_of(kSeparators);
    const std::string_view name = slash == std::string_view::npos ? target : target.substr(slash + 1);
    if (name.size() > 4 && ends_with_no_case(name, ".mp4")) return ExportKind::mp4;
    if (name.size() > 4 && ends_with_no_case(name, ".mkv")) return ExportKind::mkv;
    return std::nullopt;
}

std::optional<double> parse_export_seconds(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.') return std::nullopt;
    }
    if (!digit) return std::nullopt;
    double value = 0.0;
    const auto [end, error] =
        decimal_from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

FrameRange frame_range(double from_seconds, double to_seconds, std::uint32_t fps) {
    return {first_frame_at_or_after(from_seconds, fps), first_frame_at_or_after(to_seconds, fps)};
}

std::int64_t audio_frame_at(std::int64_t frame, std::uint32_t fps, int sample_rate) {
    // frame x rate stays far inside 64 bits for any demo length (2^63 / 192000 is 1.5 million
    // years of frames at 240 fps).
    const std::int64_t product = frame * sample_rate;
    const std::int64_t quotient = product / fps;
    return product % fps < 0 ? quotient - 1 : quotient;
}
