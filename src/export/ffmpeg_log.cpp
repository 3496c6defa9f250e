/*
 * Sends FFmpeg's log messages to spdlog. The callback maps FFmpeg's level to spdlog's, drops what
 * the logger would not print, formats each piece and logs only whole lines.
 */
#include "export/ffmpeg_log.h"

#include <cstdarg>
#include <mutex>
#include <string>

#include <spdlog/spdlog.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// FFmpeg's levels grow as messages get less severe, so the first bound met wins; panic and fatal
// fall under err.
spdlog::level::level_enum level_of(int av_level) {
    if (av_level <= AV_LOG_ERROR) return spdlog::level::err;
    if (av_level <= AV_LOG_WARNING) return spdlog::level::warn;
    if (av_level <= AV_LOG_INFO) return spdlog::level::info;
    if (av_level <= AV_LOG_VERBOSE) return spdlog::level::debug;
    return spdlog::level::trace;
}

extern "C" void forward(void* context, int av_level, const char* format, va_list args) {
    const spdlog::level::level_enum level = level_of(av_level);
    if (!spdlog::should_log(level)) return;
    // FFmpeg may send one line in several calls; each thread gathers its own until the newline.
    thread_local std::string pending;
    // Remembers across calls whether the next piece starts a line, so FFmpeg's context prefix is
    // added once per line and not to every piece.
    thread_local int print_prefix = 1;
    char piece[1024];
    av_log_format_line2(context, av_level, format, args, piece, sizeof piece, &print_prefix);
    pending += piece;
    if (pending.empty() || pending.back() != '\n') return;
    // spdlog ends its own lines, so the trailing newline is dropped before logging.
    pending.pop_back();
    spdlog::log(level, "{}", pending);
    pending.clear();
}

}  // namespace

void route_ffmpeg_log_to_logger() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls install the callback a single time.
    std::call_once(once, [] { av_log_set_callback(&forward); });
}
