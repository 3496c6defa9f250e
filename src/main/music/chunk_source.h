// The mono track's samples by index for the music analysis: zero outside the track, read
// forwards from its decoder; reads that follow on from the previous one continue the stream, any
// other seeks. One thread at a time (whichever analyses the chunks).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "main/music/sound.h"

class ChunkSource {
public:
    // `mono` is borrowed: it must outlive the source.
    ChunkSource(Sound& mono, std::uint64_t length) : mono_(mono), length_(static_cast<std::int64_t>(length)) {}

    void read(std::int64_t from, std::span<float> out);

private:
    // Makes buffer_ hold [a, b) as far as the track goes.
    void fetch(std::int64_t a, std::int64_t b);

    Sound& mono_;
    std::int64_t length_;
    std::vector<float> buffer_;
    std::int64_t start_ = 0;  // the sample buffer_[0] holds; the decoder stands at its end
};
