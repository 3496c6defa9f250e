/*
 * Writes zeros for at most the frames still left and counts them off.
 */
#include "main/music/sound.h"

#include <algorithm>

std::size_t SilentSound::read(float* out, std::size_t frames) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(frames, left_));
    std::fill_n(out, format_.samples(count), 0.0f);
    left_ -= count;
    return count;
}
