#include "main/music/frame_analyser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <numbers>

#include <kiss_fftr.h>

namespace {

constexpr double kPi = std::numbers::pi;

// A linear-phase low-pass for a decimation by 4: a sinc cut at `cut` of the Nyquist frequency
// under a Blackman window, 2 * reach + 1 taps summing to 1 so the level passes unchanged, padded
// with zero taps to a multiple of 4.
std::vector<float> decimation_filter(std::size_t reach, double cut) {
    const std::size_t taps_count = 2 * reach + 1;
    std::vector<double> taps(taps_count);
    double sum = 0.0;
    for (std::size_t i = 0; i < taps_count; ++i) {
        const double k = static_cast<double>(i) - static_cast<double>(reach);
        const double x = k * cut;
        const double sinc = k == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double phase = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(taps_count - 1);
        const double blackman = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
        taps[i] = sinc * blackman;
        sum += taps[i];
    }
    std::vector<float> normalised((taps_count + 3) / 4 * 4, 0.0f);
    for (std::size_t i = 0; i < taps_count; ++i) normalised[i] = static_cast<float>(taps[i] / sum);
    return normalised;
}

// out[i] = the filter over in[4 i ..]: four running sums over neighbouring taps, which the
// compiler can do as one vector operation.
void decimate(const float* in, const std::vector<float>& filter, std::span<float> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float* at = in + kDecimation * i;
        float s0 = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
        float s3 = 0.0f;
        for (std::size_t k = 0; k < filter.size(); k += 4) {
            s0 += filter[k] * at[k];
            s1 += filter[k + 1] * at[k + 1];
            s2 += filter[k + 2] * at[k + 2];
            s3 += filter[k + 3] * at[k + 3];
        }
        out[i] = (s0 + s1) + (s2 + s3);
    }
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

FrameAnalyser::BandReading FrameAnalyser::reading(std::size_t x, const Spectrum& spectrum, FftShape shape) {
    const double centre_hz = band_edge_hz(static_cast<double>(x) + 0.5);
    const double low = band_edge_hz(static_cast<double>(x)) / shape.bin_hz();
    const double high = band_edge_hz(static_cast<double>(x + 1)) / shape.bin_hz();
    const double last_bin = static_cast<double>(shape.size / 2);
    BandReading band;
    band.bins = spectrum.power().data();
    if (high - low >= 1.0 && low < last_bin) {
        band.first = static_cast<std::uint32_t>(std::ceil(low));
        band.end = static_cast<std::uint32_t>(std::min(std::ceil(high), last_bin + 1.0));
    } else {
        // Narrower than a bin (or above the highest bin, at a low sample rate): interpolated.
        const double centre = std::min(centre_hz / shape.bin_hz(), last_bin - 1e-3);
        band.first = static_cast<std::uint32_t>(centre);
        band.fraction = static_cast<float>(centre - std::floor(centre));
    }
    return band;
}

FrameAnalyser::FrameAnalyser(const AnalysisGrid& grid)
    : grid_(grid),
      bass_(grid.bass_fft().size),
      low_(grid.low_fft().size),
      high_(grid.high_fft().size),
      decimator_(decimation_filter(kDecimatorReach, 1.0 / kDecimation)),
      // Cut at a fifth of the decimated track's Nyquist frequency (1.1 kHz at 44.1 kHz): within
      // 0.05 dB over the bass bands, and down by more than 70 dB from 2.59 kHz up, where what
      // lies around the bass track's rate would fold back onto them.
      bass_decimator_(decimation_filter(kBassDecimatorReach, 0.2)),
      band_power_(kMusicBands) {
    for (std::size_t i = 0; i < log2_table_.size(); ++i) {
        log2_table_[i] = static_cast<float>(std::log2(1.0 + static_cast<double>(i) / kLog2Segments));
    }
    for (std::size_t x = 0; x < kMusicBands; ++x) {
        const double centre_hz = band_edge_hz(static_cast<double>(x) + 0.5);
        const Spectrum& spectrum = x < kBassBands ? bass_ : centre_hz < grid.split_hz() ? low_ : high_;
        bands_.push_back(reading(x, spectrum, grid.fft_for(centre_hz)));
    }
    for (std::size_t x = 0; x < kBassBands; ++x) bass_attack_.push_back(reading(x, low_, grid.low_fft()));
}

FrameAnalyser::~FrameAnalyser() = default;

// The exponent, plus the significand's logarithm from the table, interpolated linearly on its
// next 17 bits: within 5e-5 (a thousandth of a level step), and without a library call, which
// took as long as the rest of the band loop. Zero reads as 2^-127, far below the scale.
float FrameAnalyser::log2_of_power(float power) const {
    const auto bits = std::bit_cast<std::uint32_t>(power);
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

std::uint8_t FrameAnalyser::quantised(float power) const {
    // A power of 0 gives 0.
    constexpr float kStepsPerOctave = 255.0f / 60.0f * 10.0f * 0.30102999566f;
    const float steps = 255.0f + kStepsPerOctave * log2_of_power(power);
    return static_cast<std::uint8_t>(std::clamp(steps + 0.5f, 0.0f, 255.0f));
}

void FrameAnalyser::analyse(std::span<const float> samples, std::size_t frames, const Output& out) {
    const std::size_t hop = grid_.hop;
    const std::size_t reach = grid_.reach();
    const std::size_t long_window = grid_.long_window();
    assert(samples.size() == (frames - 1) * hop + 2 * reach);
    assert(out.levels.size() == frames * kMusicBands && out.bass_attack.size() == frames * kBassBands &&
           out.loudness.size() == frames);

    // Decimated sample i stands at samples[kDecimatorReach + 4 i], bass sample m at decimated
    // sample kBassDecimatorReach + 4 m: the first frame's bass window starts at bass sample 0
    // and its long window at decimated sample `low_first`; every later frame's a whole number of
    // them further (hop / 16 and hop / 4).
    const std::size_t bass_size = bass_.size();
    bass_track_.resize((frames - 1) * hop / kBassDecimation + bass_size);
    decimated_.resize(kDecimation * (bass_track_.size() - 1) + bass_decimator_.size());
    assert(kDecimation * (decimated_.size() - 1) + decimator_.size() <= samples.size());
    decimate(samples.data(), decimator_, decimated_);
    decimate(decimated_.data(), bass_decimator_, bass_track_);
    const std::size_t long_start = reach - long_window / 2;
    const std::size_t low_first = (long_start - kDecimatorReach) / kDecimation;

    // The squares summed hop by hop, from where the first long window starts: a frame's long
    // window is four of these blocks, so each sample is squared once. Blocks start on the same
    // global grid whichever chunk they fall in, so a frame's loudness never depends on it.
    block_squares_.resize(frames + 3);
    for (std::size_t b = 0; b < block_squares_.size(); ++b) {
        const float* in = samples.data() + long_start + b * hop;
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
        out.loudness[f] = loudness(squares, long_window);
        bass_.compute(std::span<const float>(bass_track_).subspan(f * hop / kBassDecimation, bass_size));
        low_.compute(std::span<const float>(decimated_).subspan(low_first + f * hop / kDecimation, low_.size()));
        high_.compute(samples.subspan(centre - high_.size() / 2, high_.size()));

        for (std::size_t x = 0; x < kMusicBands; ++x) band_power_[x] = bands_[x].power();
        std::uint8_t* row = out.levels.data() + f * kMusicBands;
        for (std::size_t x = 0; x < kMusicBands; ++x) row[x] = quantised(band_power_[x]);
        std::uint8_t* attack = out.bass_attack.data() + f * kBassBands;
        for (std::size_t x = 0; x < kBassBands; ++x) attack[x] = quantised(bass_attack_[x].power());
    }
}
