// The soundtrack of an export, read in step with the frames: it starts at the demo time of the
// first exported frame and hands out, for each frame in turn, exactly the samples that play
// during it. Past the music's end it goes on with silence, so the sound always covers the
// frames written, no more and no less.
//
// Borrows the music (a Sound read from its start, at its own rate); the encoding thread reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "main/music/sound.h"

class SoundtrackReader {
public:
    // Skips the music up to demo frame `first_frame` at once.
    SoundtrackReader(Sound& music, std::int64_t first_frame, std::uint32_t fps);

    AudioFormat format() const { return music_.format(); }

    // Replaces `out` with the interleaved samples of frame `frame`: the next frame in order.
    void read_frame(std::int64_t frame, std::vector<float>& out);

private:
    void read_into(float* out, std::int64_t frames);

    Sound& music_;
    std::uint32_t fps_;
    std::int64_t next_frame_;  // the video frame read_frame expects next
    std::vector<float> discard_;
};
