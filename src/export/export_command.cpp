/*
 * Turns an ExportRequest into a finished output. It computes the frame range, opens a PNG folder
 * or video writer under an InterruptGuard, and drives run_export_pipeline with a progress line. It
 * then finishes the sink and reports the time split and the outcome. The guard is given a remover
 * that abandons the sink, so a signal that ends the process can still say what stays on disk.
 * Every path returns an exit status: exceptions are caught and turned into status 1.
 */
#include "export/export_command.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <fmt/format.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "export/export_pipeline.h"
#include "export/interrupt_guard.h"
#include "export/png_sequence_writer.h"
#include "export/video_file_writer.h"
#include "main/base/console.h"
#include "main/base/utf8_path.h"
#include "main/scene/scene.h"

namespace {

// The writer is chosen from request.kind. mp4 and mkv share VideoFileWriter, with the kind passed
// on in its settings, and only that writer receives the crf.
std::unique_ptr<FrameSink> make_sink(const ExportRequest& request, FrameFormat format,
                                     std::int64_t first_frame, Sound& music) {
    if (request.kind == ExportKind::png_sequence) {
        return std::make_unique<PngSequenceWriter>(path_from_utf8(request.target), format, request.fps,
                                                   first_frame, music);
    }
    VideoFileWriter::Settings settings;
    settings.target = path_from_utf8(request.target);
    settings.kind = request.kind;
    settings.format = format;
    settings.fps = request.fps;
    settings.crf = request.crf;
    settings.first_frame = first_frame;
    return std::make_unique<VideoFileWriter>(settings, music);
}

std::string time_split(const ExportRun& run) {
    const StageSeconds& s = run.seconds;
    // The average speed over the whole run is 0 when no wall time was measured, so a zero-length
    // run never divides by zero.
    const double fps = run.wall_seconds > 0.0
                           ? static_cast<double>(run.frames_written) / run.wall_seconds
                           : 0.0;
    return fmt::format(
        "Time split: render {:.2f} s, read-back {:.2f} s | convert {:.2f} s, encode {:.2f} s "
        "(on the encoding thread) | waited for the encoder {:.2f} s | wall {:.2f} s, {:.1f} fps",
        s.render, s.read_back, s.convert, s.encode, run.waiting_for_encoder_seconds,
        run.wall_seconds, fps);
}

// The end of the watchdog's last line: what stays on disk when the process ends before the
// export could return.
std::string left_on_disk(const ExportRequest& request, bool finished) {
    // A PNG folder keeps its frames either way, and the soundtrack is there only if abandon()
    // found the export finished; an unfinished video keeps nothing.
    if (request.kind == ExportKind::png_sequence) {
        if (finished) {
            return fmt::format("the export had finished: '{}' holds its frames and {}",
                               request.target, PngSequenceWriter::kSoundtrackName);
        }
        return fmt::format("the PNG frames already written stay in '{}', without {}",
                           request.target, PngSequenceWriter::kSoundtrackName);
    }
    if (finished) return fmt::format("the export had finished: '{}' is whole", request.target);
    return "nothing unfinished was kept";
}

}  // namespace

ExportConsole ExportConsole::standard() {
#ifdef _WIN32
    // A console (not a pipe or a file): the progress line can be redrawn in place.
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    // isatty returns 1 for a terminal and 0 otherwise.
    const bool terminal = isatty(fileno(stderr)) == 1;
#endif
    return ExportConsole{stdout, stderr, terminal};
}

double demo_end_seconds(const SceneConfig& scene) {
    double end = 0.0;
    // Phases may overlap or be listed out of order, so the end is the latest start + duration over
    // all phases, not the last phase's; a scene with no phases gives 0.
    for (const PhaseDef& phase : scene.phases) {
        end = std::max(end, static_cast<double>(phase.start) + static_cast<double>(phase.duration));
    }
    return end;
}

int run_export(const ExportRequest& request, FrameSource& source, Sound& music,
               double demo_end_seconds, const ExportConsole& console) {
    const double from = request.from_seconds.value_or(0.0);
    const double to = request.to_seconds.value_or(demo_end_seconds);
    // For example, from 1.1 s to 3 s at 60 fps gives frames 66 to 180, a count of 114. A from at
    // or past to gives a count of 0 or less.
    const FrameRange range = frame_range(from, to, request.fps);
    if (range.count() <= 0) {
        print_line(fmt::format("Error: the export range {} s to {} s holds no frame at {} fps.",
                               from, to, request.fps),
                   console.err);
        return kExportEmptyRange;
    }
    const FrameFormat format = source.format();

    try {
        // Before the output exists, so no signal finds a ".part" it cannot account for.
        InterruptGuard interrupt;
        // The sink is a shared_ptr because the remover below holds a copy, which keeps the sink
        // alive for as long as the guard may still call it.
        std::shared_ptr<FrameSink> sink;
        interrupt.open_output([&]() -> InterruptGuard::Remover {
            sink = make_sink(request, format, range.first, music);
            // The remover's text depends on whether abandon() reports the export as finished.
            return [sink, &request] { return left_on_disk(request, sink->abandon()); };
        });
        print_line(fmt::format("Exporting {} frames ({} to {} s, {}x{}, {} fps) to '{}'",
                               range.count(), from, to, format.width, format.height, request.fps,
                               request.target),
                   console.out);

        ExportProgress progress(console.err, console.terminal, range.count());
        const ExportRun run = run_export_pipeline(source, *sink, range, request.fps,
                                                  {interrupt.requested(), &progress});
        // The range is not empty, so zero frames written means the stop flag was raised first;
        // finish() is skipped because the sink received nothing.
        if (run.frames_written == 0) {
            print_line("Export stopped before the first frame: nothing was written.", console.err);
            return interrupt.exit_status();
        }
        // The sink is finished even after an early stop, so the frames written so far form a
        // complete output before the interrupted status is returned.
        sink->finish();
        print_line(time_split(run), console.out);
        if (run.stopped_early) {
            print_line(fmt::format("Export stopped early ({}): '{}' holds the first {} of {} "
                                   "frames, finished and playable.",
                                   interrupt.cause(),
                                   request.target, run.frames_written, range.count()),
                       console.err);
            return interrupt.exit_status();
        }
        print_line(fmt::format("Exported {} frames to '{}'", run.frames_written, request.target),
                   console.out);
        return 0;
    } catch (const std::exception& e) {
        print_line(fmt::format("Error: {}", e.what()), console.err);
        return kExportFailed;
    }
}
