// The texel data of the "music" input, ready for upload to a 512 x 2 rgba16float texture (four
// halves per texel, rows of 512 texels, row 0 first):
//   row 0, texel x: r = level of band x (centred on 20 Hz * 1000^((x + 0.5) / 512)), g = its
//                   smoothed level, b = its onset strength, a = 1;
//   row 1, texel 0: r = loudness, g = beat phase, b = bar phase, a = 1; the other texels 0.
// Every value is 0 to 1 (music_analysis.h and beat_phase.h say what they mean). Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "main/music/beat_phase.h"
#include "main/music/music_analysis.h"

constexpr std::size_t kMusicTextureWidth = kMusicBands;
constexpr std::size_t kMusicTextureHeight = 2;
constexpr std::size_t kMusicTexelHalves = kMusicTextureWidth * kMusicTextureHeight * 4;

void fill_music_texels(const MusicSample& music, const BeatPhase& beat,
                       std::span<std::uint16_t, kMusicTexelHalves> texels);

// Samples the analysis at demo time `seconds` (waiting for it if need be) and fills the texels.
void fill_music_texels(MusicAnalysis& analysis, const Tempo& tempo, double seconds,
                       std::span<std::uint16_t, kMusicTexelHalves> texels);
