/*
 * Reads the music in step with the video frames. The constructor decodes and drops everything
 * before the first frame, in blocks of 8192 audio frames. read_into() pads any shortfall with
 * zeros.
 */
#include "export/soundtrack_reader.h"

#include <algorithm>
#include <cassert>

#include "export/export_request.h"

SoundtrackReader::SoundtrackReader(Sound& music, std::int64_t first_frame, std::uint32_t fps)
    : music_(music), fps_(fps), next_frame_(first_frame) {
    // Decoders cannot seek by time exactly, so the music before the range is decoded and dropped.
    constexpr std::int64_t kBlock = 8192;
    discard_.resize(music_.format().samples(kBlock));
    std::int64_t left = audio_frame_at(first_frame, fps, music_.format().sample_rate);
    while (left > 0) {
        const std::int64_t n = std::min(left, kBlock);
        read_into(discard_.data(), n);
        left -= n;
    }
    discard_ = {};
}

void SoundtrackReader::read_frame(std::int64_t frame, std::vector<float>& out) {
    assert(frame == next_frame_);
    const int rate = music_.format().sample_rate;
    // A difference of audio_frame_at at consecutive frames, so the per-frame counts add up to
    // exactly the range's span.
    const std::int64_t count = audio_frame_at(frame + 1, fps_, rate) - audio_frame_at(frame, fps_, rate);
    out.resize(music_.format().samples(static_cast<std::size_t>(count)));
    read_into(out.data(), count);
    next_frame_ = frame + 1;
}

void SoundtrackReader::read_into(float* out, std::int64_t frames) {
    const auto wanted = static_cast<std::size_t>(frames);
    const std::size_t got = music_.read(out, wanted);
    std::fill(out + music_.format().samples(got), out + music_.format().samples(wanted), 0.0f);
}
