// The shape of a stream of interleaved 32-bit float samples: frames per second and samples per
// frame. Plain value; any thread.
#pragma once

#include <cstddef>

struct AudioFormat {
    int sample_rate = 0;  // frames per second
    int channels = 0;     // samples per frame, interleaved

    std::size_t samples(std::size_t frames) const {
        return frames * static_cast<std::size_t>(channels);
    }

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};
