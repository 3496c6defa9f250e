// A synthetic tone for the music tests and benchmark: a sine at half scale on every channel, for
// an exact number of frames, so what a conversion does to its length and pitch can be measured.
// Header-only, so the benchmark can use it without the test support library (and GoogleTest).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "main/music/sound.h"

class SineSound final : public Sound {
public:
    SineSound(AudioFormat format, std::uint64_t frames, double frequency)
        : format_(format), frames_(frames), frequency_(frequency) {}
    AudioFormat format() const override { return format_; }
    std::size_t read(float* out, std::size_t frames) override {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, frames_ - next_));
        for (std::size_t i = 0; i < n; ++i, ++next_) {
            const double phase = 2.0 * std::numbers::pi * frequency_ * static_cast<double>(next_) /
                                 static_cast<double>(format_.sample_rate);
            std::fill_n(out + format_.samples(i), format_.channels,
                        static_cast<float>(0.5 * std::sin(phase)));
        }
        return n;
    }
    bool finished() const override { return next_ == frames_; }
    std::optional<std::uint64_t> seek_to(std::uint64_t frame) override {
        next_ = std::min(frame, frames_);
        return next_;
    }

private:
    AudioFormat format_;
    std::uint64_t frames_;
    double frequency_;
    std::uint64_t next_ = 0;
};
