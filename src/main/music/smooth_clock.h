// The demo clock as frames read it: continuous between the audio device's bursts.
//
// The audio thread fills the device a burst at a time (512 frames, 10.7 ms at 48 kHz) and
// publishes every position step of a burst at once, so a clock read straight from the player
// stands still for a burst and then jumps. Once per burst the player therefore also stamps where
// the position ended, how far it moved and when the burst was handed to the device; a reader
// adds the wall time since then, capped at what the burst actually played. The clock thus
// follows the sound continuously and never runs ahead of the next stamp.
//
// Pure: no audio calls and no clock of its own (the caller passes `now`), so every rule is
// tested directly. A SmoothClock is one reader's state (it never goes backwards for that reader);
// it belongs to one thread. BurstStamp is a plain value, copied under the player's lock.
#pragma once

#include <chrono>
#include <cstdint>

#include "main/music/playback_position.h"

using SteadyTime = std::chrono::steady_clock::time_point;

struct BurstStamp {
    // Which sound at the head of the queue the position belongs to; changes when the next sound
    // starts (the position restarts from zero then).
    std::uint64_t sound = 0;
    std::uint64_t end_ns = 0;      // the position once the whole burst has played
    std::uint64_t advance_ns = 0;  // how far the burst moves it (0 while paused or ended)
    // Audio time into the burst before the position starts to move: the part of the burst that
    // still belonged to the previous sound, or stood paused.
    std::uint64_t delay_ns = 0;
    SteadyTime handed_over{};  // when the burst went to the device
    std::uint64_t seek_generation = 0;  // the last seek request the burst had applied
    // The queue had played out: the last sound reached its end and the position stands still
    // there, a little short of the sound's length.
    bool played_out = false;
};

std::uint64_t to_nanoseconds(PlaybackPosition position);
PlaybackPosition from_nanoseconds(std::uint64_t nanoseconds);

class SmoothClock {
public:
    // The position at `now` for the latest stamp: end - advance, plus the wall time since the
    // hand-over (less the delay), at most advance. Never less than this reader's last value for
    // the same sound.
    PlaybackPosition read(const BurstStamp& stamp, SteadyTime now);

private:
    bool have_last_ = false;
    std::uint64_t last_sound_ = 0;
    std::uint64_t last_ns_ = 0;
};
