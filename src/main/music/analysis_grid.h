// The grid the music analysis is computed on, and the scale its levels are kept in.
//
// Analysis frame j is centred on music sample j * hop (music time j * hop / rate), at the
// music's own sample rate; its window spans the 4 * hop samples around that centre. A level is
// a decibel value relative to full scale mapped linearly from -60 dBFS (0) to 0 dBFS (1) and
// clamped; the analysis keeps it in 8 bits (steps of 60/255 dB), the loudness in 16.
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

struct AnalysisGrid {
    int sample_rate = 0;
    std::size_t hop = 0;     // samples between frame centres
    std::size_t frames = 0;  // frames 0 .. frames - 1; at least 1

    std::size_t window() const { return 4 * hop; }
    double hop_seconds() const { return static_cast<double>(hop) / sample_rate; }
    double frame_seconds(std::size_t j) const { return static_cast<double>(j) * hop_seconds(); }

    // A hop of at most 12 ms: 512 samples at 44.1 and 48 kHz (11.6 and 10.7 ms).
    static AnalysisGrid for_music(int sample_rate, std::uint64_t samples) {
        AnalysisGrid grid;
        grid.sample_rate = sample_rate;
        grid.hop = std::clamp<std::size_t>(static_cast<std::size_t>(sample_rate * 0.012), 1, 512);
        grid.frames = std::max<std::size_t>(1, static_cast<std::size_t>((samples + grid.hop - 1) / grid.hop));
        return grid;
    }
};
