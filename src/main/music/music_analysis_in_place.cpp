// The music analysis's work where there are no threads to share the memory with (the browser):
// the caller's thread decodes and analyses each chunk when a read needs it, and a few more ahead
// when asked, in the order the threaded worker would take them.
#include <utility>

#include "main/music/chunk_source.h"
#include "main/music/frame_analyser.h"
#include "main/music/music_analysis.h"

struct MusicAnalysis::Worker {
    Worker(Sound& mono, const AnalysisGrid& grid)
        : source(mono, static_cast<std::uint64_t>(grid.frames) * grid.hop), analyser(grid) {}

    ChunkSource source;
    FrameAnalyser analyser;
    std::vector<float> samples;
};

void MusicAnalysis::start_worker() { worker_.reset(new Worker(*mono_, grid_)); }

void MusicAnalysis::StopWorker::operator()(Worker* worker) const { delete worker; }

// What a read needs, analysed now; then, if that was the last of them, the decoder let go.
void MusicAnalysis::wait_for(Range chunks) {
    {
        const std::lock_guard lock(mutex_);
        if (covered(chunks)) return;
        // Work ahead continues from here, as the threaded worker's would.
        focus_ = chunks.first;
    }
    for (std::size_t c = chunks.first; c < chunks.end; ++c) {
        if (state_[c] != ChunkState::Done) analyse_in_place(c);
    }
    analyse_ahead(0);
}

void MusicAnalysis::analyse_ahead(std::size_t chunks) {
    if (!worker_) return;
    for (std::size_t done = 0;; ++done) {
        std::optional<std::size_t> next;
        {
            const std::lock_guard lock(mutex_);
            next = next_chunk();
        }
        if (!next) break;
        if (done == chunks) return;
        analyse_in_place(*next);
    }
    worker_.reset();
    mono_.reset();
    const std::lock_guard lock(mutex_);
    finished_ = true;
}

void MusicAnalysis::wait_complete() { analyse_ahead(chunks_); }

void MusicAnalysis::analyse_in_place(std::size_t chunk) {
    read_chunk(worker_->source, chunk, worker_->samples);
    analyse_chunk(worker_->analyser, chunk, worker_->samples);
    const std::lock_guard lock(mutex_);
    state_[chunk] = ChunkState::Done;
    focus_ = chunk;
}
