// Sound files made up for export tests and benchmarks: a 16-bit PCM WAV in memory, whose samples
// a function gives. Pure.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// `sample(frame, channel)` gives each value in [-1, 1); it is stored rounded to 16 bits.
std::vector<std::uint8_t> make_wav(int rate, int channels, double seconds,
                                   const std::function<double(std::int64_t, int)>& sample);
