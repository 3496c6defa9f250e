// MusicOutput: the soundtrack where the listener hears it, and how far it has played. The part
// of the demo clock that differs by platform, with one source file each:
// - music_output.cpp: SDL's audio output with the music player queued on it (load_music); the
//   player's bursts are read through SmoothClock.
// - music_output_web.cpp: the page's Web Audio clock (window.lumox.clock, music_clock_web.js),
//   which decodes and plays the soundtrack open() hands it; its output stamps are read through
//   the same SmoothClock rule, so both hosts derive the demo time alike, less the page's
//   ?offset= (the picture trailing the music).
// Each defines Playing, what it holds. Move-only; main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "main/music/music.h"
#include "main/music/playback_position.h"

class AssetStore;

class MusicOutput {
public:
    // Opens the output and queues the music asset `music_name`, paused at `options.start`.
    // Every failure throws Error (load_music's natively; no music clock on the page).
    static MusicOutput open(const AssetStore& assets, std::string_view music_name,
                            const MusicOptions& options = {});

    MusicOutput(MusicOutput&& other) noexcept;
    MusicOutput& operator=(MusicOutput&& other) noexcept;
    ~MusicOutput();

    void play();
    // Silences the music and freezes the position; play resumes where it stopped.
    void pause();
    bool paused() const;
    // Moves the music to `target`, keeping paused or playing as it was (MusicPlayer::seek).
    void seek(PlaybackPosition target);
    // The position being heard now, continuous between the output's bursts and never backwards
    // within one sound (MusicPlayer::smooth_position).
    PlaybackPosition smooth_position();
    // True once the music has played to its end and stands there (MusicPlayer::played_out).
    bool played_out() const;

    struct Playing;

private:
    explicit MusicOutput(std::unique_ptr<Playing> playing);

    std::unique_ptr<Playing> playing_;
};
