// The music player: a queue of sounds played one after another into the output's mixer, with a
// paused flag and the playing position that serves as the demo clock.
//
// MusicPlayer is the main thread's handle; PlayerCore is the state it shares with the audio
// thread, co-owned by the mixer, so the audio thread never touches freed memory whichever of
// player and output is released first. Releasing the handle fades the player out and the mixer
// then drops it.
//
// The position is published every update step; once per burst (one device callback) the player
// also stamps how far it moved and when the burst went to the device, which a SmoothClock turns
// into a clock that runs continuously between bursts.
//
// Seeking is a request the audio thread takes whole at the start of its next burst, so it never
// sees a target without the sound moved to it; the smooth clock shows the target at once and
// restarts from the burst that played it.
//
// Threads: append/pause/play/seek/position from the main thread; mix_into and hand_over only
// from the audio thread. The paused flag is atomic; the queue, the position and the seek request
// each have their own mutex, held by the other side only for a copy or a push.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "main/music/audio_format.h"
#include "main/music/playback_position.h"
#include "main/music/smooth_clock.h"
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
    BurstStamp burst_stamp() const;
    void release() { released_.store(true); }
    // Replaces any seek not yet applied; returns its generation (see BurstStamp).
    std::uint64_t request_seek(std::uint64_t target_frames);

    // Audio thread: adds `frames` frames of the player's sound to `out` (interleaved, output
    // format), advancing the queue and publishing the position every update step. Returns false
    // once the player has been released and has faded out: the mixer may drop it then.
    bool mix_into(float* out, std::size_t frames);
    // Audio thread, after mix_into: the burst goes to the device at `when`; publishes its stamp.
    void hand_over(SteadyTime when);

private:
    // Audio thread: moves the last queued sound to the requested frame, dropping the sounds
    // before it (the lead-in), or brings back the sound that ended. A sound that cannot seek
    // leaves everything as it was.
    void apply_seek();
    void mix_step(float* out, std::size_t frames);
    // Reads up to `frames` frames from the queue into scratch_, moving to the next sound as each
    // ends. Returns the frames read; the rest of the step stays silent.
    std::size_t fill_step(std::size_t frames);
    void publish_position(std::uint64_t frames);
    std::uint64_t frames_to_ns(std::uint64_t frames) const;

    const AudioFormat output_;
    const std::size_t step_frames_;

    std::atomic<bool> paused_{false};
    std::atomic<bool> released_{false};

    std::mutex queue_mutex_;
    std::deque<std::unique_ptr<Sound>> queue_;
    // The last sound once it has played to its end, kept so a seek can bring it back.
    std::unique_ptr<Sound> ended_;

    std::atomic<bool> seek_pending_{false};  // set after each request, taken by the audio thread
    std::mutex seek_mutex_;
    std::optional<std::uint64_t> seek_target_;  // frames; taken by the audio thread
    std::uint64_t seek_requested_ = 0;          // generation of the latest request

    mutable std::mutex position_mutex_;
    PlaybackPosition position_;
    BurstStamp stamp_;

    // Audio thread only.
    std::vector<float> scratch_;   // one update step of output frames
    std::uint64_t head_frames_ = 0;  // frames of the head sound played so far
    std::uint64_t head_sound_ = 0;   // counts the sounds that have reached the head
    float gain_ = 1.0f;  // ramps to 0 or 1 across one step on pause/play, so neither clicks
    // What was last published, and what it was when the current burst began.
    std::uint64_t published_sound_ = 0;
    std::uint64_t published_frames_ = 0;
    std::uint64_t burst_sound_ = 0;
    std::uint64_t burst_start_frames_ = 0;
    std::size_t burst_offset_ = 0;  // frames of the current burst mixed so far
    // Where in the burst the head sound first played, while it has (for the stamp's delay).
    std::optional<std::size_t> burst_first_play_;
    std::size_t published_first_play_ = 0;
    std::uint64_t seek_applied_ = 0;  // generation of the last request applied
    bool played_out_ = false;         // the queue has run empty after its last sound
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

    // Moves the music to `target` in the sound that plays last (the lead-in before it is
    // dropped), keeping paused or playing as it was. A target beyond the end stops at the end,
    // where the position freezes as after normal play. Applied by the audio thread at its next
    // burst, exact to the frame; smooth_position reports the target from now on. Does nothing
    // for a sound that cannot seek. The sound's seek runs on the audio thread, so it must be
    // short (a decoded stream is prepared for it: see load_music).
    void seek(PlaybackPosition target);
    // Where the music (the last sound queued) ends, when the caller knows it: a seek past it then
    // asks for the end itself, so the clock never shows a time the music cannot reach.
    void set_end_frames(std::uint64_t frames) { end_frames_ = frames; }

    // Elapsed playing time of the sound at the head of the queue; it keeps its last value once
    // the queue has run empty. A copy taken under a lock held only for the copy. Moves in steps
    // of the device's bursts as seen from this thread.
    PlaybackPosition position() const;

    // The same clock made continuous for the frames: the last burst's position plus the wall
    // time since it went to the device, capped at what it played; never backwards, except that
    // the next sound restarts from zero. This handle is the one reader it stays monotonic for.
    PlaybackPosition smooth_position();
    PlaybackPosition smooth_position(SteadyTime now);

    // True once the music has played to its end (or a seek went past it) and stands there, as
    // the latest burst saw it; false while a seek is on its way. The position never reaches
    // the music's length, so this, not a time, tells that the end was reached.
    bool played_out() const;

private:
    std::shared_ptr<PlayerCore> core_;
    SmoothClock clock_;
    AudioFormat output_;
    // The latest seek until the audio thread's stamps carry it.
    std::uint64_t seek_generation_ = 0;
    std::uint64_t seek_target_ns_ = 0;
    std::optional<std::uint64_t> end_frames_;
};
