/*
 * Formats the progress text and decides when to print it. progress_line builds either a bar or a
 * log sentence from the done count, total and elapsed time, and clock_text renders the durations.
 * ExportProgress throttles updates by elapsed time, redrawing one line in place on a terminal and
 * appending plain lines elsewhere.
 */
#include "export/export_progress.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace {

constexpr int kBarWidth = 24;
constexpr double kTerminalInterval = 0.1;
constexpr double kLogInterval = 5.0;

}  // namespace

std::string clock_text(double seconds) {
    // Seconds are rounded to whole seconds and clamped at 0: 59.6 s shows as 1:00 and 3723 s as
    // 1:02:03.
    const auto total = static_cast<long long>(std::max(0.0, std::round(seconds)));
    const long long h = total / 3600;
    const long long m = total / 60 % 60;
    const long long s = total % 60;
    if (h > 0) return fmt::format("{}:{:02}:{:02}", h, m, s);
    return fmt::format("{}:{:02}", m, s);
}

std::string progress_line(std::int64_t done, std::int64_t total, double elapsed_seconds,
                          ProgressStyle style) {
    // A total of 0 counts as complete, so there is never a division by zero.
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    std::string speed = "-- fps";
    std::string remaining = "--";
    if (done > 0 && elapsed_seconds > 0.0) {
        const double fps = static_cast<double>(done) / elapsed_seconds;
        speed = fmt::format("{:.1f} fps", fps);
        // The remaining time assumes the average speed so far holds. For example, 120 of 7200
        // frames in 2.65 s is 45.3 fps, and 7080 / 45.3 is about 156 s, shown as 2:36.
        remaining = clock_text(static_cast<double>(total - done) / fps);
    }
    if (style == ProgressStyle::log) {
        return fmt::format("Exported {}/{} frames ({:.0f}%), {}, elapsed {}, remaining {}", done,
                           total, fraction * 100.0, speed, clock_text(elapsed_seconds), remaining);
    }
    // The clamp keeps the bar within 24 cells even when done exceeds total. At 120/7200 the fill
    // is 0.4 of a cell, so no cell is filled.
    const int filled = std::clamp(static_cast<int>(fraction * kBarWidth), 0, kBarWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    return fmt::format("[{}] {}/{} frames  {}  elapsed {}  remaining {}", bar, done, total, speed,
                       clock_text(elapsed_seconds), remaining);
}

ExportProgress::ExportProgress(std::FILE* stream, bool terminal, std::int64_t total)
    : stream_(stream), terminal_(terminal), total_(total) {}

void ExportProgress::update(std::int64_t done, double elapsed_seconds) {
    const double interval = terminal_ ? kTerminalInterval : kLogInterval;
    // last_shown_seconds_ starts at -1e9, so the first update is always shown.
    if (elapsed_seconds - last_shown_seconds_ < interval) return;
    show(done, elapsed_seconds);
}

void ExportProgress::end(std::int64_t done, double elapsed_seconds) {
    show(done, elapsed_seconds);
    // On a terminal the in-place line is closed with a newline, so later output starts on a line
    // of its own.
    if (terminal_) std::fputc('\n', stream_);
    std::fflush(stream_);
}

void ExportProgress::show(std::int64_t done, double elapsed_seconds) {
    last_shown_seconds_ = elapsed_seconds;
    const std::string line = progress_line(done, total_, elapsed_seconds,
                                           terminal_ ? ProgressStyle::bar : ProgressStyle::log);
    if (terminal_) {
        // A carriage return only moves the cursor back, so the new line is padded with spaces to
        // cover the tail of a longer previous line.
        const std::size_t pad = last_width_ > line.size() ? last_width_ - line.size() : 0;
        std::fprintf(stream_, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
        last_width_ = line.size();
    } else {
        std::fprintf(stream_, "%s\n", line.c_str());
    }
    std::fflush(stream_);
}
