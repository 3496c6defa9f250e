#include "main/music/mixer.h"

#include <algorithm>

#include "main/music/music_player.h"

void Mixer::add(std::shared_ptr<PlayerCore> player) {
    std::lock_guard lock(players_mutex_);
    players_.push_back(std::move(player));
}

void Mixer::render(float* out, std::size_t frames, std::optional<SteadyTime> handed_over) {
    const std::size_t samples = format_.samples(frames);
    std::fill_n(out, samples, 0.0f);
    if (silent_.load()) return;

    {
        std::lock_guard lock(players_mutex_);
        // A dropped player may be freed here, on the audio thread: that happens once, at exit.
        std::erase_if(players_, [&](const std::shared_ptr<PlayerCore>& player) {
            return !player->mix_into(out, frames);
        });
        // Mixing takes a fraction of the burst; what follows is the hand-over to the device.
        const SteadyTime when = handed_over.value_or(std::chrono::steady_clock::now());
        for (const std::shared_ptr<PlayerCore>& player : players_) player->hand_over(when);
    }
    // Decoded MP3 overshoots full scale slightly; a float device would pass that on unclipped.
    for (std::size_t i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);

    if (fading_.load()) {
        const auto channels = static_cast<std::size_t>(format_.channels);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const float gain = 1.0f - static_cast<float>(frame + 1) / static_cast<float>(frames);
            for (std::size_t c = 0; c < channels; ++c) out[frame * channels + c] *= gain;
        }
        silent_.store(true);
    }
}
