// One analysis frame from its window of mono samples: the 512 band levels of the log-frequency
// spectrum and the loudness, already in the kept 8- and 16-bit forms (analysis_grid.h).
//
// The spectrum: a Hann window over the 4 * hop samples, a real FFT (kissfft), the power of each
// bin scaled so that a full-scale sine on a bin reads 0 dBFS there. A band as wide as a bin or
// wider sums the power of the bins whose centres it covers; a narrower band (below about
// 1.6 kHz at 44.1 kHz) takes the power interpolated linearly between the two bins around its
// centre, so no band is empty. The loudness is the RMS of the window's samples, unwindowed (a
// full-scale sine reads -3 dBFS).
//
// Owns the FFT's plan and scratch; one thread at a time (the analysis worker).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "main/music/analysis_grid.h"

struct kiss_fftr_state;

class FrameAnalyser {
public:
    explicit FrameAnalyser(const AnalysisGrid& grid);
    ~FrameAnalyser();
    FrameAnalyser(const FrameAnalyser&) = delete;
    FrameAnalyser& operator=(const FrameAnalyser&) = delete;

    // `window`: grid.window() samples centred on the frame. `levels`: kMusicBands quantised
    // levels (level * 255, rounded). Returns the quantised loudness (level * 65535, rounded).
    std::uint16_t analyse(std::span<const float> window, std::span<std::uint8_t> levels);

private:
    // How one band reads the bins: a sum over [first, end), or (end == 0) the interpolation
    // between bins `first` and `first + 1` at `fraction`.
    struct BandReading {
        std::uint32_t first = 0;
        std::uint32_t end = 0;
        float fraction = 0.0f;
    };

    std::size_t size_;
    kiss_fftr_state* plan_;
    std::vector<float> hann_;
    std::vector<float> windowed_;
    std::vector<float> spectrum_;  // kiss_fft_cpx pairs: size_ / 2 + 1 of them
    std::vector<float> power_;
    std::vector<BandReading> bands_;
    // Powers at which the quantised level steps up, so a level needs no logarithm.
    std::vector<float> level_steps_;
};
