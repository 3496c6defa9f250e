#include "main/music/sound.h"

#include <algorithm>

std::size_t SilentSound::read(float* out, std::size_t frames) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(frames, length_ - next_));
    std::fill_n(out, format_.samples(count), 0.0f);
    next_ += count;
    return count;
}

std::optional<std::uint64_t> SilentSound::seek_to(std::uint64_t frame) {
    next_ = std::min(frame, length_);
    return next_;
}

std::unique_ptr<BufferedSound> BufferedSound::read_whole(Sound& source) {
    constexpr std::size_t kBlockFrames = 16384;
    const AudioFormat format = source.format();
    std::vector<float> samples;
    for (;;) {
        const std::size_t at = samples.size();
        samples.resize(at + format.samples(kBlockFrames));
        const std::size_t got = source.read(samples.data() + at, kBlockFrames);
        samples.resize(at + format.samples(got));
        if (got < kBlockFrames || source.finished()) break;
    }
    samples.shrink_to_fit();
    return std::make_unique<BufferedSound>(format, std::move(samples));
}

std::size_t BufferedSound::read(float* out, std::size_t frames) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(frames, length() - next_));
    const auto first = samples_.begin() + static_cast<std::ptrdiff_t>(format_.samples(next_));
    std::copy(first, first + static_cast<std::ptrdiff_t>(format_.samples(count)), out);
    next_ += count;
    return count;
}

std::optional<std::uint64_t> BufferedSound::seek_to(std::uint64_t frame) {
    next_ = std::min(frame, length());
    return next_;
}
