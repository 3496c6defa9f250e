/*
 * Serves the mono track's samples by index from a buffer of decoded samples beginning at start_:
 * read clamps the asked range to the track, fetch brings the buffer to cover it, and read copies
 * it out with zeros elsewhere.
 */
#include "main/music/chunk_source.h"

#include <algorithm>
#include <optional>

void ChunkSource::read(std::int64_t from, std::span<float> out) {
    const std::int64_t to = from + static_cast<std::int64_t>(out.size());
    const std::int64_t a = std::clamp<std::int64_t>(from, 0, length_);
    const std::int64_t b = std::clamp<std::int64_t>(to, 0, length_);
    if (a < b) fetch(a, b);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t at = from + static_cast<std::int64_t>(i) - start_;
        out[i] = at >= 0 && at < static_cast<std::int64_t>(buffer_.size())
                     ? buffer_[static_cast<std::size_t>(at)]
                     : 0.0f;
    }
}

void ChunkSource::fetch(std::int64_t a, std::int64_t b) {
    const std::int64_t end = start_ + static_cast<std::int64_t>(buffer_.size());
    // A start before the buffer, or past its end, cannot be reached by decoding on, so the decoder
    // seeks; a failed seek puts start_ at length_, and every sample reads as zero.
    if (a < start_ || a > end) {
        buffer_.clear();
        const std::optional<std::uint64_t> reached = mono_.seek_to(static_cast<std::uint64_t>(a));
        start_ = reached ? static_cast<std::int64_t>(*reached) : length_;
    } else {
        buffer_.erase(buffer_.begin(), buffer_.begin() + (a - start_));
        start_ = a;
    }
    constexpr std::size_t kBlock = 4096;
    // Decodes 4096 samples at a time until b is covered; a short read means the track has ended.
    while (start_ + static_cast<std::int64_t>(buffer_.size()) < b) {
        const std::size_t at = buffer_.size();
        buffer_.resize(at + kBlock);
        const std::size_t got = mono_.read(buffer_.data() + at, kBlock);
        buffer_.resize(at + got);
        if (got < kBlock) break;
    }
}
