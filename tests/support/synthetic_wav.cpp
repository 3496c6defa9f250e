/*
 * Builds a 16-bit PCM WAV in memory: a 44-byte header whose size fields follow from the frame
 * count, then each frame's channels, interleaved and little-endian.
 */
#include "support/synthetic_wav.h"

#include <cmath>

std::vector<std::uint8_t> make_wav(int rate, int channels, double seconds,
                                   const std::function<double(std::int64_t, int)>& sample) {
    // The frame count is rounded to the nearest frame, so 0.5 s at 44100 Hz gives 22050 frames;
    // with 2 channels that is 88200 data bytes.
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
    const auto data_bytes = static_cast<std::uint32_t>(frames * channels * 2);
    std::vector<std::uint8_t> wav;
    // Writes low byte first, so 36 + 88200 = 88236 goes out as AC 58 01 00.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(s[i]));
    };
    text("RIFF");
    put(36 + data_bytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * channels * 2), 4);
    put(static_cast<std::uint32_t>(channels * 2), 2);
    put(16, 2);
    text("data");
    put(data_bytes, 4);
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Scales to 16 bits: 0.5 gives lround(16383.5) = 16384 and -1.0 gives -32767. The
            // uint16 cast keeps the two's-complement bits of negative values.
            const auto v = static_cast<std::int32_t>(std::lround(sample(f, c) * 32767.0));
            put(static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)), 2);
        }
    }
    return wav;
}
