// A sound the player can queue: a finite source of interleaved float frames in its own format,
// read from the start to the end exactly once. Also the silent sound of a given length.
//
// Sounds are handed to the player whole and from then on are read only on the audio thread
// (one reader, no locking of their own).
#pragma once

#include <cstddef>
#include <cstdint>

#include "main/music/audio_format.h"

class Sound {
public:
    virtual ~Sound() = default;

    virtual AudioFormat format() const = 0;

    // Writes up to `frames` frames to `out` and returns how many it wrote. Fewer than asked
    // means the sound has ended.
    virtual std::size_t read(float* out, std::size_t frames) = 0;

    // True once every frame has been read. The player relies on this being true right after the
    // last frame (not only after a read that came back short), so that the position it
    // reports never reaches the sound's full length.
    virtual bool finished() const = 0;
};

// Digital silence of an exact number of frames.
class SilentSound final : public Sound {
public:
    SilentSound(AudioFormat format, std::uint64_t frames) : format_(format), left_(frames) {}

    AudioFormat format() const override { return format_; }
    std::size_t read(float* out, std::size_t frames) override;
    bool finished() const override { return left_ == 0; }

private:
    AudioFormat format_;
    std::uint64_t left_;
};
