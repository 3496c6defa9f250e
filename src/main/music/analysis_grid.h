// The grid the music analysis is computed on, the two FFTs it reads its bands from, and the
// scale its levels are kept in.
//
// Analysis frame j is centred on music sample j * hop (music time j * hop / rate), at the
// music's own sample rate; every window is centred on its frame. Three FFTs, each as long as
// its bands need to tell neighbouring notes apart and no longer:
//   - the bass bands (kBassBands, centred below about 160 Hz) read a bass FFT of the track
//     decimated by 16: 3/4 hop points covering 12 * hop samples (139 ms at 44.1 kHz, 7.2 Hz
//     bins), so tones a half-octave apart from 40 Hz up fall more than two bins apart;
//   - the bands from there to the split (about 2.5 kHz at 44.1 kHz) read a low FFT of the track
//     decimated by 4: `hop` points covering 4 * hop samples (46 ms, 21.5 Hz bins);
//   - the wider bands above read a short FFT at the full rate, 2 * hop points (23 ms, 43 Hz
//     bins), so they answer quickly.
// The bass bands' onsets read their level on the low FFT as well (the attack row), so a kick's
// onset comes as quickly as the rest. The loudness is taken over the low FFT's window.
//
// A level is a decibel value relative to full scale mapped linearly from -60 dBFS (0) to 0 dBFS
// (1) and clamped; the analysis keeps it in 8 bits (steps of 60/255 dB), the loudness in 16.
// Plain values and pure arithmetic; any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Bands of the log-frequency spectrum: band x is centred on 20 Hz * 1000^((x + 0.5) / 512).
constexpr std::size_t kMusicBands = 512;
constexpr double kLowestBandEdgeHz = 20.0;
constexpr double kBandSpanRatio = 1000.0;  // the highest band's upper edge is 20 kHz

inline double band_edge_hz(double x) {
    return kLowestBandEdgeHz * std::pow(kBandSpanRatio, x / static_cast<double>(kMusicBands));
}

// -60 dBFS -> 0, 0 dBFS -> 1, clamped.
constexpr float kLevelFloorDb = -60.0f;
inline float level_from_db(double dbfs) {
    return static_cast<float>(std::clamp(1.0 - dbfs / kLevelFloorDb, 0.0, 1.0));
}
inline float db_from_level(float level) { return (level - 1.0f) * -kLevelFloorDb; }

// Bands 0 .. kBassBands - 1, centred below band_edge_hz(kBassBands) (160.6 Hz), read the bass FFT.
constexpr std::size_t kBassBands = 154;

constexpr std::size_t kDecimation = 4;
// The decimation filter's taps either side of its centre.
constexpr std::size_t kDecimatorReach = 24;
// The bass track is the decimated track decimated by 4 again, through a shorter filter (only
// the bottom 160 Hz of it are read); its taps either side of its centre, in decimated samples.
constexpr std::size_t kBassDecimation = kDecimation * kDecimation;
constexpr std::size_t kBassDecimatorReach = 12;

// One of the two FFTs: its sample rate and size.
struct FftShape {
    double rate = 0.0;
    std::size_t size = 0;

    double bin_hz() const { return rate / static_cast<double>(size); }
};

struct AnalysisGrid {
    int sample_rate = 0;
    std::size_t hop = 0;     // samples between frame centres, a multiple of 16
    std::size_t frames = 0;  // frames 0 .. frames - 1; at least 1

    double hop_seconds() const { return static_cast<double>(hop) / sample_rate; }
    double frame_seconds(std::size_t j) const { return static_cast<double>(j) * hop_seconds(); }
    // Samples of the long window (the loudness's, and the low bands' before decimation).
    std::size_t long_window() const { return 4 * hop; }
    // Samples of the bass window before decimation.
    std::size_t bass_window() const { return kBassDecimation * bass_fft().size; }
    // Samples a frame's analysis reads either side of its centre: the bass window and both
    // decimation filters.
    std::size_t reach() const {
        return bass_window() / 2 + kDecimatorReach + kDecimation * kBassDecimatorReach;
    }

    // Bands centred below this read the bass FFT.
    static double bass_split_hz() { return band_edge_hz(static_cast<double>(kBassBands)); }
    // Bands centred below this read the low FFT: the decimated track is clean up to here.
    double split_hz() const { return sample_rate * (2500.0 / 44100.0); }
    FftShape bass_fft() const { return {static_cast<double>(sample_rate) / kBassDecimation, 3 * hop / 4}; }
    FftShape low_fft() const { return {static_cast<double>(sample_rate) / kDecimation, hop}; }
    FftShape high_fft() const { return {static_cast<double>(sample_rate), 2 * hop}; }
    FftShape fft_for(double band_centre_hz) const {
        if (band_centre_hz < bass_split_hz()) return bass_fft();
        return band_centre_hz < split_hz() ? low_fft() : high_fft();
    }

    // A hop of at most 12 ms: 512 samples at 44.1 and 48 kHz (11.6 and 10.7 ms).
    static AnalysisGrid for_music(int sample_rate, std::uint64_t samples) {
        AnalysisGrid grid;
        grid.sample_rate = sample_rate;
        // A multiple of 16, so a hop holds a whole number of the bass decimator's blocks of 16.
        const auto most = static_cast<std::size_t>(sample_rate * 0.012) / 16 * 16;
        grid.hop = std::clamp<std::size_t>(most, 16, 512);
        grid.frames = std::max<std::size_t>(1, static_cast<std::size_t>((samples + grid.hop - 1) / grid.hop));
        return grid;
    }
};
