// The music analysis's worker where threads are at hand: one thread decodes the chunks, another
// analyses them, so the decoding of a chunk overlaps the FFTs of the one before; readers wait
// on the analysis's condition variable for the chunks they need.
#include <deque>
#include <thread>
#include <utility>

#include "main/base/background_thread.h"
#include "main/music/chunk_source.h"
#include "main/music/frame_analyser.h"
#include "main/music/music_analysis.h"

namespace {

// Chunks decoded ahead of the analyser: enough to keep both threads busy, few enough that a
// retarget is followed at once.
constexpr std::size_t kPiecesInFlight = 2;

}  // namespace

struct MusicAnalysis::Worker {
    // A chunk's samples on their way from the decoder to the analyser.
    struct Piece {
        std::size_t chunk = 0;
        std::vector<float> samples;
    };

    explicit Worker(MusicAnalysis& owner) : analysis(owner) {}

    // The decoder picks the chunks and reads their samples, the analyser turns them into frames.
    void decode_chunks();
    void analyse_chunks();

    MusicAnalysis& analysis;
    // With the analysis's mutex_.
    std::condition_variable queue_changed;
    std::deque<Piece> queue;
    std::vector<std::vector<float>> spare;  // sample buffers handed back for reuse
    bool stopping = false;
    bool decoding_done = false;  // every chunk claimed and the decoder let go
    std::thread decoder_thread;
    std::thread analyser_thread;
};

void MusicAnalysis::start_worker() {
    worker_.reset(new Worker(*this));
    worker_->decoder_thread = std::thread(&Worker::decode_chunks, worker_.get());
    worker_->analyser_thread = std::thread(&Worker::analyse_chunks, worker_.get());
}

void MusicAnalysis::StopWorker::operator()(Worker* worker) const {
    {
        const std::lock_guard lock(worker->analysis.mutex_);
        worker->stopping = true;
    }
    worker->queue_changed.notify_all();
    worker->decoder_thread.join();
    worker->analyser_thread.join();
    delete worker;
}

void MusicAnalysis::wait_for(Range chunks) {
    std::unique_lock lock(mutex_);
    if (covered(chunks)) return;
    focus_ = chunks.first;
    changed_.wait(lock, [&] { return covered(chunks); });
}

void MusicAnalysis::wait_complete() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_; });
}

void MusicAnalysis::analyse_ahead(std::size_t) {}

void MusicAnalysis::Worker::decode_chunks() {
    lower_this_thread_priority();
    {
        ChunkSource source(*analysis.mono_, static_cast<std::uint64_t>(analysis.grid_.frames) * analysis.grid_.hop);
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(analysis.mutex_);
                queue_changed.wait(lock, [&] { return stopping || queue.size() < kPiecesInFlight; });
                if (stopping) return;
                const std::optional<std::size_t> next = analysis.next_chunk();
                if (!next) break;
                piece.chunk = *next;
                analysis.state_[piece.chunk] = ChunkState::Claimed;
                // Onwards from here, unless a retarget moves it.
                analysis.focus_ = piece.chunk;
                if (!spare.empty()) {
                    piece.samples = std::move(spare.back());
                    spare.pop_back();
                }
            }
            analysis.read_chunk(source, piece.chunk, piece.samples);
            {
                const std::lock_guard lock(analysis.mutex_);
                queue.push_back(std::move(piece));
            }
            queue_changed.notify_all();
        }
    }
    analysis.mono_.reset();
    {
        const std::lock_guard lock(analysis.mutex_);
        decoding_done = true;
    }
    queue_changed.notify_all();
}

void MusicAnalysis::Worker::analyse_chunks() {
    lower_this_thread_priority();
    {
        FrameAnalyser analyser(analysis.grid_);
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(analysis.mutex_);
                queue_changed.wait(lock, [&] { return stopping || !queue.empty() || decoding_done; });
                if (stopping) return;
                if (queue.empty()) break;
                piece = std::move(queue.front());
                queue.pop_front();
            }
            queue_changed.notify_all();
            analysis.analyse_chunk(analyser, piece.chunk, piece.samples);
            {
                const std::lock_guard lock(analysis.mutex_);
                analysis.state_[piece.chunk] = ChunkState::Done;
                spare.push_back(std::move(piece.samples));
            }
            analysis.changed_.notify_all();
        }
    }
    {
        const std::lock_guard lock(analysis.mutex_);
        spare = {};
        analysis.finished_ = true;
    }
    analysis.changed_.notify_all();
}
