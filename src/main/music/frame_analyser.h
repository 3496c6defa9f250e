// Analysis frames from the mono track's samples: the 512 band levels of the log-frequency
// spectrum, the bass bands' attack levels and the loudness of each frame, already in the kept 8-
// and 16-bit forms (analysis_grid.h says which FFT a band reads and the windows' lengths).
//
// Each FFT takes a Hann window centred on the frame, its bins' power scaled so that a
// full-scale sine on a bin reads 0 dBFS there. A band as wide as a bin of its FFT or wider sums
// the power of the bins whose centres it covers; a narrower band takes the power interpolated
// linearly between the two bins around its centre, so no band is empty. The low FFT reads the
// track decimated by 4 through a 49-tap linear-phase low-pass (windowed sinc), flat well past
// the split and down by more than 70 dB where it would fold back below it; the bass FFT reads
// that decimated by 4 again through a 25-tap one, flat over the bass bands and down by more than
// 70 dB where it would fold back onto them. The loudness is the
// RMS of the long window's samples, unwindowed (a full-scale sine reads -3 dBFS).
//
// Owns the FFT plans and scratch; one thread at a time (the analysis worker).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

    // Where one call puts its frames' values.
    struct Output {
        std::span<std::uint8_t> levels;        // kMusicBands per frame: level * 255, rounded
        std::span<std::uint8_t> bass_attack;   // kBassBands per frame: their level on the low FFT
        std::span<std::uint16_t> loudness;     // one per frame: level * 65535, rounded
    };

    // Consecutive frames, the first centred on samples[grid.reach()]: `samples` holds
    // (frames - 1) * hop + 2 * reach samples.
    void analyse(std::span<const float> samples, std::size_t frames, const Output& out);

private:
    // One real FFT with its Hann window and the power of its bins.
    class Spectrum {
    public:
        explicit Spectrum(std::size_t size);
        ~Spectrum();
        Spectrum(const Spectrum&) = delete;
        Spectrum& operator=(const Spectrum&) = delete;
        // `window`: size() samples centred on the frame. Fills power().
        void compute(std::span<const float> window);
        std::size_t size() const { return size_; }
        const std::vector<float>& power() const { return power_; }

    private:
        std::size_t size_;
        kiss_fftr_state* plan_;
        std::vector<float> hann_;
        std::vector<float> windowed_;
        std::vector<float> bins_;  // kiss_fft_cpx pairs: size_ / 2 + 1 of them
        std::vector<float> power_;
    };

    // How one band reads its FFT's bins (`bins`, the power() of one of the spectra, which stays
    // where it is): a sum over [first, end), or (end == 0) the interpolation between bins
    // `first` and `first + 1` at `fraction`.
    struct BandReading {
        const float* bins = nullptr;
        std::uint32_t first = 0;
        std::uint32_t end = 0;
        float fraction = 0.0f;

        float power() const {
            if (end == 0) return bins[first] + (bins[first + 1] - bins[first]) * fraction;
            float sum = 0.0f;
            for (std::uint32_t k = first; k < end; ++k) sum += bins[k];
            return sum;
        }
    };
    static BandReading reading(std::size_t band, const Spectrum& spectrum, FftShape shape);
    // The quantised level of a band's power: 255 * (1 + 10 log10(power) / 60), rounded, clamped.
    std::uint8_t quantised(float power) const;

    // log2 of a power (not negative, not NaN) for its level.
    float log2_of_power(float power) const;
    // The kept loudness of a window from its samples' sum of squares.
    static std::uint16_t loudness(double sum_of_squares, std::size_t samples);

    AnalysisGrid grid_;
    Spectrum bass_;
    Spectrum low_;
    Spectrum high_;
    std::vector<BandReading> bands_;
    std::vector<BandReading> bass_attack_;  // the bass bands on the low FFT
    std::vector<float> decimator_;       // 2 * kDecimatorReach + 1 taps, then zeros to a multiple of 4
    std::vector<float> bass_decimator_;  // 2 * kBassDecimatorReach + 1 taps, likewise
    std::vector<float> decimated_;       // the chunk's samples decimated by 4
    std::vector<float> bass_track_;      // decimated_ decimated by 4 again
    std::vector<double> block_squares_;  // the chunk's squares summed hop by hop
    std::vector<float> band_power_;
    static constexpr std::uint32_t kLog2Segments = 64;
    std::array<float, kLog2Segments + 1> log2_table_{};  // log2(1 + i / 64)
};
