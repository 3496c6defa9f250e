/*
 * Circulates a fixed set of preallocated buffers between an empty deque and a filled deque,
 * guarded by one mutex and one condition variable. Every change wakes both sides, and abort()
 * outranks every other state.
 */
#include "export/frame_queue.h"

#include <cassert>

FrameQueue::FrameQueue(std::size_t capacity, std::size_t frame_bytes) {
    // With no buffers, acquire_empty() would wait forever.
    assert(capacity > 0);
    for (std::size_t i = 0; i < capacity; ++i) {
        storage_.push_back(std::make_unique<Frame>());
        storage_.back()->pixels.resize(frame_bytes);
        // Every buffer starts in the empty pool.
        empty_.push_back(storage_.back().get());
    }
}

FrameQueue::Frame* FrameQueue::acquire_empty() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || !empty_.empty(); });
    if (aborted_) return nullptr;
    Frame* frame = empty_.front();
    empty_.pop_front();
    return frame;
}

void FrameQueue::push_filled(Frame* frame) {
    change([&] { filled_.push_back(frame); });
}

void FrameQueue::finish() {
    change([&] { finished_ = true; });
}

FrameQueue::Frame* FrameQueue::pop_filled() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || finished_ || !filled_.empty(); });
    // An abort drops frames still queued. After finish(), queued frames come out first: three
    // pushes followed by finish() give three frames and then null.
    if (aborted_ || filled_.empty()) return nullptr;
    Frame* frame = filled_.front();
    filled_.pop_front();
    return frame;
}

void FrameQueue::release(Frame* frame) {
    change([&] { empty_.push_back(frame); });
}

void FrameQueue::abort() {
    change([&] { aborted_ = true; });
}
