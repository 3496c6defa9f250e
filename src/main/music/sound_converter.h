// Plays another sound in a different format: resamples it to the output's rate and mixes its
// channels to the output's count (SDL's audio stream: windowed-sinc resampling, standard
// up/down-mix matrices). Also reads ahead of its reader, so it knows it is finished the moment
// its last frame is read, which a decoder alone cannot tell.
//
// Owns the wrapped sound and the SDL stream. Single reader (the audio thread once queued);
// SDL's stream needs no initialised SDL subsystem.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "main/music/sound.h"

struct _SDL_AudioStream;  // SDL_AudioStream

class ConvertedSound final : public Sound {
public:
    struct Made {
        std::unique_ptr<ConvertedSound> sound;  // null on failure
        std::string error;                      // SDL's reason when sound is null
    };

    // Any source and target format with 1 to 8 channels and a positive rate; the same format on
    // both sides is allowed (then only the read-ahead applies).
    static Made create(std::unique_ptr<Sound> source, AudioFormat target);

    ConvertedSound(const ConvertedSound&) = delete;
    ConvertedSound& operator=(const ConvertedSound&) = delete;
    ~ConvertedSound() override;

    AudioFormat format() const override { return target_; }
    std::size_t read(float* out, std::size_t frames) override;
    bool finished() const override;

private:
    ConvertedSound(std::unique_ptr<Sound> source, AudioFormat target, _SDL_AudioStream* stream);

    std::unique_ptr<Sound> source_;
    AudioFormat target_;
    _SDL_AudioStream* stream_;
    std::vector<float> block_;  // one block of source frames on its way into the stream
    bool source_done_ = false;
};
