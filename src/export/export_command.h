// `--export` from start to end, once the frame source and the music exist: checks the range,
// opens the writer the target asks for, runs the frame loop with progress and Ctrl+C / SIGTERM
// handling, finishes the output and reports. Every problem is a line on standard error and an
// exit status, and nothing is left under the target's name unless the output is complete:
//
//   0    the whole range was written
//   1    the export failed (a path that cannot be written, an encoder error); nothing claimed
//   2    the range holds no frame
//   130  stopped by Ctrl+C (SIGINT), 143 by SIGTERM, 129 by SIGHUP: the frames written so far
//        form a finished, playable file (for a video) or complete PNGs and a matching
//        soundtrack.wav (for a folder); the usual status of a program ended by that signal, so
//        scripts see that the export is not whole (main() then ends the process by the signal
//        itself, see end_by_signal_or_return). When that cannot be done in time (see
//        InterruptGuard) the process ends by the same signal, without the unfinished files.
//
// Console output that nobody reads any more (a closed pipe, a hung-up terminal) is dropped; the
// export goes on (the program ignores SIGPIPE).
//
// Runs on the thread that owns the source.
#pragma once

#include <cstdio>

#include "export/export_request.h"
#include "export/frame_source.h"
#include "main/music/sound.h"

struct SceneConfig;

inline constexpr int kExportFailed = 1;
inline constexpr int kExportEmptyRange = 2;
// What was asked cannot be done (an empty range, a render size the GPU cannot hold, a bad
// option), as opposed to a failure on the way.
inline constexpr int kExportBadRequest = 2;
inline constexpr int kExportInterrupted = 130;  // 128 + SIGINT
inline constexpr int kExportTerminated = 143;   // 128 + SIGTERM
inline constexpr int kExportHungUp = 129;       // 128 + SIGHUP

struct ExportConsole {
    std::FILE* out = stdout;  // what was written, the time split
    std::FILE* err = stderr;  // progress and errors
    bool terminal = false;    // err is a terminal: redraw progress in place

    // The process's own streams, progress in place when standard error is a terminal.
    static ExportConsole standard();
};

// `music` is read from its start; `demo_end_seconds` is where an export without --to stops.
int run_export(const ExportRequest& request, FrameSource& source, Sound& music,
               double demo_end_seconds, const ExportConsole& console);

// The end of the scene's last phase: the length of the demo worth watching.
double demo_end_seconds(const SceneConfig& scene);
