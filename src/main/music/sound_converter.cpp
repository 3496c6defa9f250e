#include "main/music/sound_converter.h"

#include <SDL.h>

namespace {

// Source frames pulled per refill: large enough to keep the per-call overhead of the decoder
// small, small enough that one 5 ms step of the player never decodes much more than it plays.
constexpr std::size_t kBlockFrames = 512;

int frame_bytes(AudioFormat format) {
    return static_cast<int>(sizeof(float)) * format.channels;
}

}  // namespace

ConvertedSound::Made ConvertedSound::create(std::unique_ptr<Sound> source, AudioFormat target) {
    const AudioFormat from = source->format();
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(from.channels), from.sample_rate,
                           AUDIO_F32SYS, static_cast<Uint8>(target.channels), target.sample_rate);
    if (stream == nullptr) return Made{nullptr, SDL_GetError()};
    return Made{std::unique_ptr<ConvertedSound>(new ConvertedSound(std::move(source), target, stream)),
                {}};
}

ConvertedSound::ConvertedSound(std::unique_ptr<Sound> source, AudioFormat target,
                               _SDL_AudioStream* stream)
    : source_(std::move(source)),
      target_(target),
      stream_(stream),
      block_(source_->format().samples(kBlockFrames)) {}

ConvertedSound::~ConvertedSound() { SDL_FreeAudioStream(stream_); }

std::size_t ConvertedSound::read(float* out, std::size_t frames) {
    const int out_frame_bytes = frame_bytes(target_);
    const int wanted_bytes = static_cast<int>(frames) * out_frame_bytes;
    // Keep at least one frame more than asked for in the stream, so finished() is exact.
    while (!source_done_ && SDL_AudioStreamAvailable(stream_) <= wanted_bytes) {
        const std::size_t got = source_->read(block_.data(), kBlockFrames);
        if (got > 0 &&
            SDL_AudioStreamPut(stream_, block_.data(),
                               static_cast<int>(got) * frame_bytes(source_->format())) != 0) {
            // Out of memory inside SDL: end the sound rather than spin.
            source_done_ = true;
        }
        if (got < kBlockFrames || source_->finished()) {
            source_done_ = true;
            // Releases the frames the resampler holds back for its filter's tail.
            SDL_AudioStreamFlush(stream_);
        }
    }
    const int got_bytes = SDL_AudioStreamGet(stream_, out, wanted_bytes);
    return got_bytes > 0 ? static_cast<std::size_t>(got_bytes / out_frame_bytes) : 0;
}

bool ConvertedSound::finished() const {
    return source_done_ && SDL_AudioStreamAvailable(stream_) == 0;
}
