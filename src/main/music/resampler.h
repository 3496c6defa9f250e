// The sample-rate conversion under ConvertedSound: the one part of it that differs by platform,
// with one source file each.
// - resampler.cpp: libsamplerate's windowed sinc at the exact ratio (the native program plays the
//   music at its audio output's rate).
// - resampler_web.cpp: none. In the browser the page plays the soundtrack itself, and the
//   program reads it only for the music analysis, at the file's own rate; leaving libsamplerate
//   out keeps its filter tables (1.3 MB gzipped) out of every visit's download.
// Owns its state. Single reader, as ConvertedSound.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class Resampler {
public:
    // A resampler from `channels`-channel frames at one rate to `ratio` times that rate; null,
    // with the reason in `error`, when the ratio is out of range or this build converts no rates.
    static std::unique_ptr<Resampler> create(double ratio, int channels, std::string& error);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    struct Step {
        std::size_t used = 0;      // input frames taken
        std::size_t produced = 0;  // output frames written
        bool failed = false;
    };
    // Converts up to `in_frames` frames of `in` into at most `out_frames` frames at `out`;
    // `last` drains what the filter holds back once the input has ended.
    Step process(const float* in, std::size_t in_frames, float* out, std::size_t out_frames,
                 bool last);
    // Forgets the filter's history (before a seek).
    void reset();

    struct State;

private:
    Resampler(std::unique_ptr<State> state, double ratio);

    std::unique_ptr<State> state_;
    double ratio_;
};
