// The export's frame loop. The calling thread asks the source for frame n + 1 before it reads
// frame n back, then hands frame n to an encoding thread through a queue of three buffers: the
// source draws, the pixels travel and the encoder compresses at the same time, and memory stays
// three frames whatever the length. When the encoder is the slower side the loop waits for a free
// buffer (reported, so the time split shows where the time went).
//
// Borrows everything; runs on the thread that owns the source, starts and joins the encoding
// thread before it returns. The stop flag may be raised from anywhere (a signal handler):
// frames already read back are still written, later ones are not.
#pragma once

#include <atomic>
#include <cstdint>

#include "export/export_progress.h"
#include "export/export_request.h"
#include "export/frame_sink.h"
#include "export/frame_source.h"

inline constexpr std::size_t kExportQueueFrames = 3;

struct ExportRun {
    std::int64_t frames_written = 0;  // from range.first on, without gaps
    bool stopped_early = false;       // the stop flag cut the range short
    StageSeconds seconds;
    double waiting_for_encoder_seconds = 0.0;
    double wall_seconds = 0.0;
};

// How the caller follows a run: the flag that stops it early and the progress line (or none).
struct ExportWatch {
    const std::atomic<bool>& stop;
    ExportProgress* progress = nullptr;
};

// Writes frames [range.first, range.end) of `source` at n / fps to `sink`, without finishing
// the sink. Throws what the sink throws (ExportError), after the encoding thread has ended.
ExportRun run_export_pipeline(FrameSource& source, FrameSink& sink, FrameRange range,
                              std::uint32_t fps, const ExportWatch& watch);
