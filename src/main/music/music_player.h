// The music player: a queue of sounds played one after another into the output's mixer, with a
// paused flag and the playing position that serves as the demo clock.
//
// MusicPlayer is the main thread's handle; PlayerCore is the state it shares with the audio
// thread, co-owned by the mixer, so the audio thread never touches freed memory whichever of
// player and output is released first. Releasing the handle fades the player out and the mixer
// then drops it.
//
// Threads: append/pause/play/position from the main thread; mix_into only from the audio thread.
// The paused flag is atomic; the queue and the position each have their own mutex, held by the
// reading side only for a copy or a push.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "main/music/audio_format.h"
#include "main/music/playback_position.h"
#include "main/music/sound.h"

class Mixer;

class PlayerCore {
public:
    // Position updates come at least this often, in audio time.
    static constexpr int kUpdateMilliseconds = 5;

    explicit PlayerCore(AudioFormat output);

    // Main thread.
    void append(std::unique_ptr<Sound> sound);
    void set_paused(bool paused) { paused_.store(paused); }
    bool paused() const { return paused_.load(); }
    PlaybackPosition position() const;
    void release() { released_.store(true); }

    // Audio thread: adds `frames` frames of the player's sound to `out` (interleaved, output
    // format), advancing the queue and publishing the position every update step. Returns false
    // once the player has been released and has faded out: the mixer may drop it then.
    bool mix_into(float* out, std::size_t frames);

private:
    void mix_step(float* out, std::size_t frames);
    // Reads up to `frames` frames from the queue into scratch_, moving to the next sound as each
    // ends. Returns the frames read; the rest of the step stays silent.
    std::size_t fill_step(std::size_t frames);
    void publish_position(std::uint64_t frames);

    const AudioFormat output_;
    const std::size_t step_frames_;

    std::atomic<bool> paused_{false};
    std::atomic<bool> released_{false};

    std::mutex queue_mutex_;
    std::deque<std::unique_ptr<Sound>> queue_;

    mutable std::mutex position_mutex_;
    PlaybackPosition position_;

    // Audio thread only.
    std::vector<float> scratch_;   // one update step of output frames
    std::uint64_t head_frames_ = 0;  // frames of the head sound played so far
    float gain_ = 1.0f;  // ramps to 0 or 1 across one step on pause/play, so neither clicks
};

class MusicPlayer {
public:
    // Connects a new player to the mixer: unpaused, empty queue, volume and speed 1.
    explicit MusicPlayer(Mixer& mixer);

    MusicPlayer(MusicPlayer&&) noexcept = default;
    MusicPlayer& operator=(MusicPlayer&&) noexcept;
    ~MusicPlayer();

    // Queues a sound after those already queued. It must be in the mixer's output format
    // (ConvertedSound makes it so).
    void append(std::unique_ptr<Sound> sound);

    // Pausing silences the player within one update step (a short fade) and freezes the
    // position; play resumes where it stopped.
    void pause();
    void play();
    bool is_paused() const;

    // Elapsed playing time of the sound at the head of the queue; it keeps its last value once
    // the queue has run empty. A copy taken under a lock held only for the copy.
    PlaybackPosition position() const;

private:
    std::shared_ptr<PlayerCore> core_;
};
