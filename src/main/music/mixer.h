// The output's mixer: what the audio thread asks for each buffer. Sums its players into the
// buffer (silence when there are none, or all are paused or empty), clamps to [-1, 1], and on
// request fades the whole output to silence so that closing the device does not click.
//
// Knows nothing of SDL: the output format is given, and tests call render() directly.
// Threads: add and fade_out from any thread; render from one (the audio) thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "main/music/audio_format.h"
#include "main/music/smooth_clock.h"

class PlayerCore;

class Mixer {
public:
    explicit Mixer(AudioFormat format) : format_(format) {}

    AudioFormat format() const { return format_; }

    // Shares ownership of the player with its handle until the player is released and faded.
    void add(std::shared_ptr<PlayerCore> player);

    // Fills `out` with `frames` interleaved frames of the output format: one burst for the
    // device. The players stamp their clocks with the moment it is handed over, which is now
    // (the end of the call) unless the caller says otherwise.
    void render(float* out, std::size_t frames, std::optional<SteadyTime> handed_over = {});

    // The next render ramps the output down to silence; every render after it is silent.
    void fade_out() { fading_.store(true); }
    bool faded_out() const { return silent_.load(); }

private:
    const AudioFormat format_;
    std::mutex players_mutex_;
    std::vector<std::shared_ptr<PlayerCore>> players_;
    std::atomic<bool> fading_{false};
    std::atomic<bool> silent_{false};
};
