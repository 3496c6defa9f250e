#include "main/music/frame_analyser.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include <kiss_fftr.h>

FrameAnalyser::FrameAnalyser(const AnalysisGrid& grid)
    : size_(grid.window()),
      plan_(kiss_fftr_alloc(static_cast<int>(size_), 0, nullptr, nullptr)),
      hann_(size_),
      windowed_(size_),
      spectrum_(2 * (size_ / 2 + 1)),
      power_(size_ / 2 + 1),
      bands_(kMusicBands),
      level_steps_(255) {
    // Periodic Hann: its peak, weight 1, falls on sample size_ / 2, the frame's centre.
    for (std::size_t n = 0; n < size_; ++n) {
        hann_[n] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(size_)));
    }
    const double bins_per_hz = static_cast<double>(size_) / grid.sample_rate;
    const double last_bin = static_cast<double>(size_ / 2);
    for (std::size_t x = 0; x < kMusicBands; ++x) {
        const double low = band_edge_hz(static_cast<double>(x)) * bins_per_hz;
        const double high = band_edge_hz(static_cast<double>(x + 1)) * bins_per_hz;
        BandReading& band = bands_[x];
        if (high - low >= 1.0 && low < last_bin) {
            band.first = static_cast<std::uint32_t>(std::ceil(low));
            band.end = static_cast<std::uint32_t>(std::min(std::ceil(high), last_bin + 1.0));
        } else {
            // Narrower than a bin (or above the highest bin, at a low sample rate): interpolated.
            const double centre = std::min(band_edge_hz(static_cast<double>(x) + 0.5) * bins_per_hz,
                                           last_bin - 1e-3);
            band.first = static_cast<std::uint32_t>(centre);
            band.fraction = static_cast<float>(centre - std::floor(centre));
        }
    }
    // Level k/255 covers decibels from (k - 0.5)/255 to (k + 0.5)/255 of the 60 dB range.
    for (std::size_t k = 1; k <= level_steps_.size(); ++k) {
        const double db = (static_cast<double>(k) - 0.5) / 255.0 * -kLevelFloorDb + kLevelFloorDb;
        level_steps_[k - 1] = static_cast<float>(std::pow(10.0, db / 10.0));
    }
}

FrameAnalyser::~FrameAnalyser() { kiss_fftr_free(plan_); }

std::uint16_t FrameAnalyser::analyse(std::span<const float> window, std::span<std::uint8_t> levels) {
    assert(window.size() == size_ && levels.size() == kMusicBands);
    double sum_of_squares = 0.0;
    for (std::size_t n = 0; n < size_; ++n) {
        sum_of_squares += static_cast<double>(window[n]) * window[n];
        windowed_[n] = window[n] * hann_[n];
    }
    kiss_fftr(plan_, windowed_.data(), reinterpret_cast<kiss_fft_cpx*>(spectrum_.data()));

    // A sine of amplitude A on bin k gives |X_k| = A * (sum of the window) / 2 = A * size / 4.
    const float scale = 16.0f / (static_cast<float>(size_) * static_cast<float>(size_));
    for (std::size_t k = 0; k < power_.size(); ++k) {
        const float re = spectrum_[2 * k];
        const float im = spectrum_[2 * k + 1];
        power_[k] = (re * re + im * im) * scale;
    }
    for (std::size_t x = 0; x < kMusicBands; ++x) {
        const BandReading& band = bands_[x];
        float power = 0.0f;
        if (band.end != 0) {
            for (std::uint32_t k = band.first; k < band.end; ++k) power += power_[k];
        } else {
            power = power_[band.first] + (power_[band.first + 1] - power_[band.first]) * band.fraction;
        }
        levels[x] = static_cast<std::uint8_t>(
            std::upper_bound(level_steps_.begin(), level_steps_.end(), power) - level_steps_.begin());
    }

    const double rms = std::sqrt(sum_of_squares / static_cast<double>(size_));
    const double loudness_db = rms > 0.0 ? 20.0 * std::log10(rms) : kLevelFloorDb;
    return static_cast<std::uint16_t>(std::lround(level_from_db(loudness_db) * 65535.0f));
}
