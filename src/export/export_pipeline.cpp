/*
 * Runs the two-thread export loop. The calling thread renders one frame ahead into rotating source
 * slots, reads the earlier frame back into an empty queue buffer and pushes it. Meanwhile an
 * encoding thread pops filled buffers, writes them to the sink and releases them. Each side times
 * its own stages, and the totals are merged after the join. A failure on either side aborts the
 * queue so the other side stops waiting, and the encoding thread is joined before the function
 * returns or throws.
 */
#include "export/export_pipeline.h"

#include <chrono>
#include <exception>
#include <thread>

#include "export/frame_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

ExportRun run_export_pipeline(FrameSource& source, FrameSink& sink, FrameRange range,
                              std::uint32_t fps, const ExportWatch& watch) {
    const std::atomic<bool>& stop = watch.stop;
    ExportProgress* const progress = watch.progress;
    ExportRun run;
    const Clock::time_point start = Clock::now();
    const FrameFormat format = source.format();
    FrameQueue queue(kExportQueueFrames, format.frame_bytes());

    std::atomic<std::int64_t> written{0};
    StageSeconds encoder_seconds;  // the encoding thread's own, read after the join
    std::exception_ptr encoder_failure;
    std::thread encoder([&] {
        try {
            // The thread's loop ends when pop_filled yields null.
            while (FrameQueue::Frame* frame = queue.pop_filled()) {
                sink.write(frame->index, frame->pixels, encoder_seconds);
                queue.release(frame);
                written.fetch_add(1, std::memory_order_relaxed);
            }
        } catch (...) {
            // The failure is kept for the main thread to rethrow after the join. Aborting the
            // queue makes the main thread's acquire_empty return null instead of waiting for a
            // buffer that never comes back.
            encoder_failure = std::current_exception();
            queue.abort();
        }
    });

    const auto demo_seconds = [&](std::int64_t n) {
        return static_cast<double>(n) / static_cast<double>(fps);
    };
    // Frame n uses slot (n - first) % kSlots. With first 66, frames 66 and 67 use slots 0 and 1
    // when kSlots is at least 2, so the frame being rendered ahead does not share a slot with the
    // one being read back.
    const auto slot = [&](std::int64_t n) {
        return static_cast<int>((n - range.first) % FrameSource::kSlots);
    };

    try {
        // The first frame is rendered before the loop, so each pass only has to render the frame
        // after the one it reads back.
        if (range.count() > 0) {
            const Clock::time_point t = Clock::now();
            source.render(slot(range.first), demo_seconds(range.first));
            run.seconds.render += seconds_between(t, Clock::now());
        }
        for (std::int64_t n = range.first; n < range.end; ++n) {
            if (stop.load(std::memory_order_relaxed)) {
                run.stopped_early = true;
                break;
            }
            Clock::time_point t = Clock::now();
            // Frame n + 1 is rendered before frame n is read back, so the device draws ahead while
            // this frame is copied; the last frame has nothing after it.
            if (n + 1 < range.end) source.render(slot(n + 1), demo_seconds(n + 1));
            Clock::time_point next = Clock::now();
            run.seconds.render += seconds_between(t, next);

            t = next;
            FrameQueue::Frame* frame = queue.acquire_empty();
            next = Clock::now();
            run.waiting_for_encoder_seconds += seconds_between(t, next);
            if (frame == nullptr) break;  // the encoder failed; its error is thrown below

            t = next;
            source.read_back(slot(n), frame->pixels);
            frame->index = n;
            queue.push_filled(frame);
            next = Clock::now();
            run.seconds.read_back += seconds_between(t, next);

            if (progress != nullptr) {
                progress->update(written.load(std::memory_order_relaxed), seconds_between(start, next));
            }
        }
    } catch (...) {
        queue.abort();
        // The queue is aborted first so the encoding thread stops waiting, then the thread is
        // joined. A joinable std::thread destroyed during unwinding would call std::terminate.
        encoder.join();
        if (progress != nullptr) progress->end(written.load(), seconds_between(start, Clock::now()));
        throw;
    }
    // Frames already pushed are still written before the encoding thread's loop ends; this matches
    // the rule that frames already read back are written after a stop.
    queue.finish();
    encoder.join();
    if (encoder_failure) {
        // Ends the in-place line, so the error starts on a line of its own.
        if (progress != nullptr) progress->end(written.load(), seconds_between(start, Clock::now()));
        std::rethrow_exception(encoder_failure);
    }

    run.frames_written = written.load();
    // These totals were written only by the encoding thread, and reading them after the join means
    // that thread no longer touches them.
    run.seconds.convert = encoder_seconds.convert;
    run.seconds.encode = encoder_seconds.encode;
    run.wall_seconds = seconds_between(start, Clock::now());
    if (progress != nullptr) progress->end(run.frames_written, run.wall_seconds);
    return run;
}
