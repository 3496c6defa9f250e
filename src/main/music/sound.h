// A sound the player can queue: a finite source of interleaved float frames in its own format,
// read from the start to the end, unless it can seek. Also the silent sound of a given length.
//
// Sounds are handed to the player whole and from then on are read only on the audio thread
// (one reader, no locking of their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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

    // Moves the read position to `frame`, or to the end when `frame` lies beyond it, and returns
    // where it went. A sound that can only be read straight through returns nullopt and stays.
    virtual std::optional<std::uint64_t> seek_to(std::uint64_t /*frame*/) { return std::nullopt; }
};

// Digital silence of an exact number of frames.
class SilentSound final : public Sound {
public:
    SilentSound(AudioFormat format, std::uint64_t frames) : format_(format), length_(frames) {}

    AudioFormat format() const override { return format_; }
    std::size_t read(float* out, std::size_t frames) override;
    bool finished() const override { return next_ == length_; }
    std::optional<std::uint64_t> seek_to(std::uint64_t frame) override;

private:
    AudioFormat format_;
    std::uint64_t length_;
    std::uint64_t next_ = 0;
};

// A whole sound held in memory, so it can seek anywhere at once: what plays a later start or
// seeking when the music's decoder cannot seek its stream.
class BufferedSound final : public Sound {
public:
    BufferedSound(AudioFormat format, std::vector<float> samples)
        : format_(format), samples_(std::move(samples)) {}

    // Reads `source` to its end. Costs the whole decode up front.
    static std::unique_ptr<BufferedSound> read_whole(Sound& source);

    AudioFormat format() const override { return format_; }
    std::size_t read(float* out, std::size_t frames) override;
    bool finished() const override { return next_ == length(); }
    std::optional<std::uint64_t> seek_to(std::uint64_t frame) override;
    std::uint64_t length() const { return samples_.size() / static_cast<std::size_t>(format_.channels); }

private:
    AudioFormat format_;
    std::vector<float> samples_;
    std::uint64_t next_ = 0;
};
