// Plays another sound in a different format: resamples it to the output's rate (Resampler:
// libsamplerate's sinc natively) at the exact ratio output_rate / source_rate, and maps its
// channels to the output's count. Also reads ahead of its reader, so it knows it is finished the moment its last
// frame is read, which a decoder alone cannot tell.
//
// Timing is what matters here: the demo clock counts output frames, so output frame k must sound
// at source time k / output_rate. The ratio is exact and the converted length is made exactly
// round(source_frames * output_rate / source_rate), so the music neither runs fast nor ends
// early, however long it is.
//
// Channels: equal counts pass through; one source channel goes to every output channel; many
// channels to one are averaged; otherwise the first channels map across and extra output
// channels stay silent (the soundtrack is an MP3, which carries one or two).
//
// Seeking seeks the source and restarts the resampler a little before the target, on a source
// frame that falls exactly on an output frame, then drops the output up to the target: the
// frames that follow are those a straight read gives there (the filter has settled on real
// samples by then), and output frame k still sounds at source time k / output_rate. The cost is
// the source's seek plus converting a few hundred frames.
//
// Owns the wrapped sound and the resampler. Single reader (the audio thread once queued).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "main/music/resampler.h"
#include "main/music/sound.h"


class ConvertedSound final : public Sound {
public:
    struct Made {
        std::unique_ptr<ConvertedSound> sound;  // null on failure
        std::string error;                      // the reason when sound is null
    };

    // Any source and target format with 1 to 8 channels and rates whose ratio is at most 256
    // either way; the same format on both sides is allowed (then only the read-ahead applies).
    static Made create(std::unique_ptr<Sound> source, AudioFormat target);

    ConvertedSound(const ConvertedSound&) = delete;
    ConvertedSound& operator=(const ConvertedSound&) = delete;
    ~ConvertedSound() override;

    AudioFormat format() const override { return target_; }
    std::size_t read(float* out, std::size_t frames) override;
    bool finished() const override;
    // Nullopt, nothing moved, when the source cannot seek.
    std::optional<std::uint64_t> seek_to(std::uint64_t frame) override;

private:
    ConvertedSound(std::unique_ptr<Sound> source, AudioFormat target,
                   std::unique_ptr<Resampler> resampler);

    std::size_t pending_frames() const;
    // The output frame the next read starts at.
    std::uint64_t next_frame() const { return converted_frames_ - pending_frames(); }
    // Pulls one block from the source and appends its converted frames to pending_.
    void convert_block();
    void resample(const float* in, std::size_t frames, bool last);
    // Trims or pads the converted stream to its exact length once the source has ended.
    void settle_length();

    std::unique_ptr<Sound> source_;
    AudioFormat target_;
    std::unique_ptr<Resampler> resampler_;  // null when the rates are equal
    double ratio_;

    std::vector<float> block_;    // one block of source frames
    std::vector<float> mapped_;   // the same block in the target's channel count
    std::vector<float> pending_;  // converted frames not yet read
    // Where the source's read position is, and the output frame the end of pending_ reaches:
    // both counted from the start of the sound, whatever seeks came between.
    std::uint64_t source_frames_ = 0;
    std::uint64_t converted_frames_ = 0;
    bool source_done_ = false;
};
