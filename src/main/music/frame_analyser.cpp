#include "main/music/frame_analyser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

#include <kiss_fftr.h>

#include "main/base/float_bits.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A linear-phase low-pass for the decimation by 4: a sinc cut at a quarter of the Nyquist
// frequency under a Blackman window, its taps summing to 1 so the level passes unchanged.
std::vector<float> decimation_filter() {
    constexpr auto kTaps = 2 * kDecimatorReach + 1;
    std::vector<double> taps(kTaps);
    double sum = 0.0;
    for (std::size_t i = 0; i < kTaps; ++i) {
        const double k = static_cast<double>(i) - static_cast<double>(kDecimatorReach);
        const double x = k / static_cast<double>(kDecimation);
        const double sinc = k == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double phase = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(kTaps - 1);
        const double blackman = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
        taps[i] = sinc * blackman;
        sum += taps[i];
    }
    std::vector<float> normalised((kTaps + 3) / 4 * 4, 0.0f);
    for (std::size_t i = 0; i < kTaps; ++i) normalised[i] = static_cast<float>(taps[i] / sum);
    return normalised;
}

}  // namespace

FrameAnalyser::Spectrum::Spectrum(std::size_t size)
    : size_(size),
      plan_(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr)),
      hann_(size),
      windowed_(size),
      bins_(2 * (size / 2 + 1)),
      power_(size / 2 + 1) {
    // Periodic Hann: its peak, weight 1, falls on sample size / 2, the frame's centre.
    for (std::size_t n = 0; n < size; ++n) {
        hann_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(n) / static_cast<double>(size)));
    }
}

FrameAnalyser::Spectrum::~Spectrum() { kiss_fftr_free(plan_); }

void FrameAnalyser::Spectrum::compute(std::span<const float> window) {
    assert(window.size() == size_);
    // Four at a time (the size is a multiple of 16), which the compiler can make one vector
    // operation.
    for (std::size_t n = 0; n < size_; n += 4) {
        windowed_[n] = window[n] * hann_[n];
        windowed_[n + 1] = window[n + 1] * hann_[n + 1];
        windowed_[n + 2] = window[n + 2] * hann_[n + 2];
        windowed_[n + 3] = window[n + 3] * hann_[n + 3];
    }
    kiss_fftr(plan_, windowed_.data(), reinterpret_cast<kiss_fft_cpx*>(bins_.data()));
    // A sine of amplitude A on bin k gives |X_k| = A * (sum of the window) / 2 = A * size / 4.
    const float scale = 16.0f / (static_cast<float>(size_) * static_cast<float>(size_));
    for (std::size_t k = 0; k < power_.size(); ++k) {
        const float re = bins_[2 * k];
        const float im = bins_[2 * k + 1];
        power_[k] = (re * re + im * im) * scale;
    }
}

FrameAnalyser::FrameAnalyser(const AnalysisGrid& grid)
    : grid_(grid),
      low_(grid.low_fft().size),
      high_(grid.high_fft().size),
      bands_(kMusicBands),
      decimator_(decimation_filter()),
      band_power_(kMusicBands) {
    for (std::size_t i = 0; i < log2_table_.size(); ++i) {
        log2_table_[i] = static_cast<float>(std::log2(1.0 + static_cast<double>(i) / kLog2Segments));
    }
    for (std::size_t x = 0; x < kMusicBands; ++x) {
        const double centre_hz = band_edge_hz(static_cast<double>(x) + 0.5);
        const FftShape fft = grid.fft_for(centre_hz);
        const double low = band_edge_hz(static_cast<double>(x)) / fft.bin_hz();
        const double high = band_edge_hz(static_cast<double>(x + 1)) / fft.bin_hz();
        const double last_bin = static_cast<double>(fft.size / 2);
        BandReading& band = bands_[x];
        band.low = centre_hz < grid.split_hz();
        if (high - low >= 1.0 && low < last_bin) {
            band.first = static_cast<std::uint32_t>(std::ceil(low));
            band.end = static_cast<std::uint32_t>(std::min(std::ceil(high), last_bin + 1.0));
        } else {
            // Narrower than a bin (or above the highest bin, at a low sample rate): interpolated.
            const double centre = std::min(centre_hz / fft.bin_hz(), last_bin - 1e-3);
            band.first = static_cast<std::uint32_t>(centre);
            band.fraction = static_cast<float>(centre - std::floor(centre));
        }
    }
}

FrameAnalyser::~FrameAnalyser() = default;

// The exponent, plus the significand's logarithm from the table, interpolated linearly on its
// next 17 bits: within 5e-5 (a thousandth of a level step), and without a library call, which
// took as long as the rest of the band loop. Zero reads as 2^-127, far below the scale.
float FrameAnalyser::log2_of_power(float power) const {
    const auto bits = float_bits(power);
    const auto exponent = static_cast<float>(static_cast<int>(bits >> 23) - 127);
    const std::uint32_t index = (bits >> 17) & (kLog2Segments - 1);
    const float fraction = static_cast<float>(bits & 0x1FFFFu) * (1.0f / 131072.0f);
    return exponent + log2_table_[index] + (log2_table_[index + 1] - log2_table_[index]) * fraction;
}

std::uint16_t FrameAnalyser::loudness(double sum_of_squares, std::size_t samples) {
    const double rms = std::sqrt(sum_of_squares / static_cast<double>(samples));
    const double db = rms > 0.0 ? 20.0 * std::log10(rms) : kLevelFloorDb;
    return static_cast<std::uint16_t>(std::lround(level_from_db(db) * 65535.0f));
}

void FrameAnalyser::analyse(std::span<const float> samples, std::size_t frames, std::span<std::uint8_t> levels,
                            std::span<std::uint16_t> loudness_out) {
    const std::size_t hop = grid_.hop;
    const std::size_t reach = grid_.reach();
    const std::size_t long_window = grid_.long_window();
    assert(samples.size() == (frames - 1) * hop + 2 * reach);
    assert(levels.size() == frames * kMusicBands && loudness_out.size() == frames);

    // Decimated sample i stands at samples[kDecimatorReach + 4 i]: the first frame's long
    // window starts there, and every later frame's a whole number of them (hop / 4) further.
    // Four running sums over neighbouring taps, which the compiler can do as one vector
    // operation; the filter is padded with zero taps to a multiple of four.
    decimated_.resize(((frames - 1) * hop + long_window) / kDecimation);
    for (std::size_t i = 0; i < decimated_.size(); ++i) {
        const float* in = samples.data() + kDecimation * i;
        float s0 = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
        float s3 = 0.0f;
        for (std::size_t k = 0; k < decimator_.size(); k += 4) {
            s0 += decimator_[k] * in[k];
            s1 += decimator_[k + 1] * in[k + 1];
            s2 += decimator_[k + 2] * in[k + 2];
            s3 += decimator_[k + 3] * in[k + 3];
        }
        decimated_[i] = (s0 + s1) + (s2 + s3);
    }

    // The squares summed hop by hop, from where the first long window starts: a frame's long
    // window is four of these blocks, so each sample is squared once. Blocks start on the same
    // global grid whichever chunk they fall in, so a frame's loudness never depends on it.
    block_squares_.resize(frames + 3);
    for (std::size_t b = 0; b < block_squares_.size(); ++b) {
        const float* in = samples.data() + kDecimatorReach + b * hop;
        float s0 = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
        float s3 = 0.0f;
        for (std::size_t n = 0; n < hop; n += 4) {
            s0 += in[n] * in[n];
            s1 += in[n + 1] * in[n + 1];
            s2 += in[n + 2] * in[n + 2];
            s3 += in[n + 3] * in[n + 3];
        }
        block_squares_[b] = static_cast<double>(s0) + s1 + s2 + s3;
    }

    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t centre = reach + f * hop;
        const double squares = block_squares_[f] + block_squares_[f + 1] + block_squares_[f + 2] + block_squares_[f + 3];
        loudness_out[f] = loudness(squares, long_window);
        low_.compute(std::span<const float>(decimated_).subspan(f * hop / kDecimation, low_.size()));
        high_.compute(samples.subspan(centre - high_.size() / 2, high_.size()));

        for (std::size_t x = 0; x < kMusicBands; ++x) {
            const BandReading& band = bands_[x];
            const std::vector<float>& power = band.low ? low_.power() : high_.power();
            float sum = 0.0f;
            if (band.end != 0) {
                for (std::uint32_t k = band.first; k < band.end; ++k) sum += power[k];
            } else {
                sum = power[band.first] + (power[band.first + 1] - power[band.first]) * band.fraction;
            }
            band_power_[x] = sum;
        }
        // 255 * (1 + 10 log10(power) / 60), rounded and clamped: a power of 0 gives 0.
        constexpr float kStepsPerOctave = 255.0f / 60.0f * 10.0f * 0.30102999566f;
        std::uint8_t* row = levels.data() + f * kMusicBands;
        for (std::size_t x = 0; x < kMusicBands; ++x) {
            const float steps = 255.0f + kStepsPerOctave * log2_of_power(band_power_[x]);
            row[x] = static_cast<std::uint8_t>(std::clamp(steps + 0.5f, 0.0f, 255.0f));
        }
    }
}
