// The bounded hand-over between the thread that reads frames back and the thread that encodes
// them: a fixed pool of frame buffers that circulate. The producer takes an empty buffer
// (waiting while every buffer is queued or being encoded), fills it and queues it; the consumer
// takes the oldest queued buffer, encodes it and returns it to the pool. Memory is the pool's,
// however long the export.
//
// One producer thread, one consumer thread. Owns the buffers; the pointers it hands out stay
// valid for its life.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class FrameQueue {
public:
    struct Frame {
        std::int64_t index = 0;  // the demo frame the pixels show
        std::vector<std::uint8_t> pixels;
    };

    FrameQueue(std::size_t capacity, std::size_t frame_bytes);

    // Producer: an empty buffer, waiting for one if need be; null once the consumer gave up.
    Frame* acquire_empty();
    void push_filled(Frame* frame);
    // Producer: no more frames; the consumer drains what is queued, then sees the end.
    void finish();

    // Consumer: the oldest queued frame, waiting for one if need be; null at the end.
    Frame* pop_filled();
    void release(Frame* frame);
    // Consumer: stop now (it failed); a waiting producer wakes up empty-handed.
    void abort();

private:
    // Applies `update` to the shared state under the lock, then wakes both sides: each waits on
    // its own condition of that state.
    template <class Update>
    void change(Update&& update) {
        {
            const std::lock_guard lock(mutex_);
            update();
        }
        changed_.notify_all();
    }

    std::vector<std::unique_ptr<Frame>> storage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame*> empty_;
    std::deque<Frame*> filled_;
    bool finished_ = false;
    bool aborted_ = false;
};
