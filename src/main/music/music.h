// src/main/music, the soundtrack and the demo clock: load_music below builds what the Engine
// keeps. The pieces: audio_output (SDL's device and thread) feeds the mixer, which sums the
// music_player's queue of sounds (sound, sound_decoder for MP3 and the like, sound_converter for
// the output's rate and channels); playback_position is the clock's arithmetic, read every frame.
// Layer: the floor. May include src/main/base and store; nothing above the floor.
//
// Music playback: the soundtrack and the demo clock. load_music opens the audio output and
// queues the lead-in silence and the decoded music on a paused player; the position of that
// player is the time every frame is drawn at.
//
// The native music output (music_output.h) owns the returned Soundtrack's members; the output is
// declared first, so the player is released first. Everything here runs on the main thread; the
// audio thread lives inside AudioOutput.
#pragma once

#include <string_view>

#include "main/music/audio_output.h"
#include "main/music/music_player.h"
#include "main/music/playback_position.h"

class AssetStore;

struct Soundtrack {
    AudioOutput audio_output;
    MusicPlayer music_player;
};

// The silence the music is queued behind: 100 ms at 44100 Hz, 2 channels (4410 frames).
std::unique_ptr<Sound> make_lead_in_silence();

// Where the music starts, and whether it must be able to seek while it plays. The music streams
// from its decoder either way; seeking while playing costs a scan of the compressed file's frame
// headers at load (a few milliseconds for the soundtrack), a later start a seek to it, and the
// default nothing.
struct MusicOptions {
    PlaybackPosition start;
    bool seekable = false;
};

// Opens the output, queues the lead-in silence and the music asset `music_name` (its format
// found from its bytes, converted to the output's) and returns with the player paused. Every
// failure throws Error: no output device, "Music file not found", or bytes that do not decode.
// With a start, the player starts at `start` (the lead-in dropped).
Soundtrack load_music(const AssetStore& assets, std::string_view music_name,
                      const MusicOptions& options = {});
