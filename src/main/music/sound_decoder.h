// Decodes a sound file held in memory (MP3, WAV, FLAC, Ogg, ...) with libsndfile, the format
// found from the bytes themselves. Opening reads only the container's headers, so data that is
// not a sound fails there; the samples are decoded a block at a time as they are read.
//
// Seeking is exact to the sample where libsndfile can seek the format (MP3 through libmpg123
// included). An MP3 has no table of where its frames lie: the first seek far into it reads every
// frame header on the way (milliseconds for a whole track) and later seeks use the index that
// built, so a player that will seek while playing seeks to the end once first.
//
// Owns the compressed bytes for its whole life (libsndfile reads them through callbacks that
// point back into this object, which is why it is neither copied nor moved: it lives behind
// a unique_ptr). Single reader, no locking: the audio thread once queued.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "main/music/sound.h"

struct sf_private_tag;  // libsndfile's SNDFILE

class SoundDecoder final : public Sound {
public:
    struct Opened {
        std::unique_ptr<SoundDecoder> decoder;  // null on failure
        std::string error;                      // libsndfile's reason when decoder is null
    };

    static Opened open(std::vector<std::uint8_t> bytes);

    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;
    ~SoundDecoder() override;

    AudioFormat format() const override { return format_; }
    std::size_t read(float* out, std::size_t frames) override;
    // True only after a read came back short: a decoder cannot tell its last frame in advance
    // (compressed lengths are estimates), so queue it behind a ConvertedSound, which reads ahead.
    bool finished() const override { return ended_; }
    // Beyond the end goes to the end. Nullopt for a stream libsndfile cannot seek.
    std::optional<std::uint64_t> seek_to(std::uint64_t frame) override;

private:
    explicit SoundDecoder(std::vector<std::uint8_t> bytes);

    std::vector<std::uint8_t> bytes_;
    std::int64_t offset_ = 0;  // libsndfile's read position within bytes_
    sf_private_tag* file_ = nullptr;
    AudioFormat format_;
    std::uint64_t length_ = 0;  // frames, as the headers tell it
    bool seekable_ = false;
    bool ended_ = false;

    friend struct SoundDecoderIo;
};
