// The native music output: SDL's device with the music player on it.
#include "main/music/music_output.h"

#include <utility>

// Declared in this order, so the player is released before its output.
struct MusicOutput::Playing {
    AudioOutput audio_output;
    MusicPlayer music_player;
};

MusicOutput MusicOutput::open(const AssetStore& assets, std::string_view music_name,
                              const MusicOptions& options) {
    Soundtrack soundtrack = load_music(assets, music_name, options);
    return MusicOutput(std::make_unique<Playing>(
        Playing{std::move(soundtrack.audio_output), std::move(soundtrack.music_player)}));
}

MusicOutput::MusicOutput(std::unique_ptr<Playing> playing) : playing_(std::move(playing)) {}
MusicOutput::MusicOutput(MusicOutput&& other) noexcept = default;
MusicOutput& MusicOutput::operator=(MusicOutput&& other) noexcept = default;
MusicOutput::~MusicOutput() = default;

void MusicOutput::play() { playing_->music_player.play(); }
void MusicOutput::pause() { playing_->music_player.pause(); }
bool MusicOutput::paused() const { return playing_->music_player.is_paused(); }
void MusicOutput::seek(PlaybackPosition target) { playing_->music_player.seek(target); }
PlaybackPosition MusicOutput::smooth_position() {
    return playing_->music_player.smooth_position();
}
bool MusicOutput::played_out() const { return playing_->music_player.played_out(); }
