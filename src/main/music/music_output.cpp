// The native music output: SDL's device with the music player on it.
#include "main/music/music_output.h"

#include <utility>

// load_music's output and player (the player is released before its output).
struct MusicOutput::Playing {
    // Owning the player through Soundtrack ties its lifetime to the Soundtrack it came from, so
    // the player and its output are destroyed together.
    Soundtrack soundtrack;
    MusicPlayer& player() { return soundtrack.music_player; }
};

MusicOutput MusicOutput::open(const AssetStore& assets, std::string_view music_name,
                              const MusicOptions& options) {
    // Playing is built directly from load_music's result, so if loading throws, no MusicOutput is
    // ever made.
    return MusicOutput(std::make_unique<Playing>(Playing{load_music(assets, music_name, options)}));
}

MusicOutput::MusicOutput(std::unique_ptr<Playing> playing) : playing_(std::move(playing)) {}
MusicOutput::MusicOutput(MusicOutput&& other) noexcept = default;
MusicOutput& MusicOutput::operator=(MusicOutput&& other) noexcept = default;
// These members are defaulted here rather than in the header because unique_ptr needs Playing's
// full type to move or delete it.
MusicOutput::~MusicOutput() = default;

void MusicOutput::play() { playing_->player().play(); }
void MusicOutput::pause() { playing_->player().pause(); }
bool MusicOutput::paused() const { return playing_->player().is_paused(); }
void MusicOutput::seek(PlaybackPosition target) { playing_->player().seek(target); }
// This is not const, because reading moves the player's smoothing clock forward.
PlaybackPosition MusicOutput::smooth_position() {
    return playing_->player().smooth_position();
}
bool MusicOutput::played_out() const { return playing_->player().played_out(); }
