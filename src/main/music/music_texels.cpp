/*
 * Converts one analysis sample and beat phase into the half-float texel layout of the music
 * texture; the second overload samples the analysis at a demo time first.
 */
#include "main/music/music_texels.h"

#include <algorithm>

#include "main/base/half_float.h"

void fill_music_texels(const MusicSample& music, const BeatPhase& beat,
                       std::span<std::uint16_t, kMusicTexelHalves> texels) {
    const std::uint16_t one = float_to_half(1.0f);
    for (std::size_t x = 0; x < kMusicBands; ++x) {
        std::uint16_t* texel = texels.data() + 4 * x;
        texel[0] = float_to_half(music.level[x]);
        texel[1] = float_to_half(music.smoothed[x]);
        texel[2] = float_to_half(music.onset[x]);
        texel[3] = one;
    }
    // Row 1 begins after row 0's kMusicTextureWidth texels of four halves each; filling it with
    // zero first leaves every texel but its first at zero.
    const std::span<std::uint16_t> row1 = std::span(texels).subspan(4 * kMusicTextureWidth);
    std::fill(row1.begin(), row1.end(), float_to_half(0.0f));
    row1[0] = float_to_half(music.loudness);
    row1[1] = float_to_half(beat.beat);
    row1[2] = float_to_half(beat.bar);
    row1[3] = one;
}

void fill_music_texels(MusicAnalysis& analysis, const Tempo& tempo, double seconds,
                       std::span<std::uint16_t, kMusicTexelHalves> texels) {
    MusicSample music;
    analysis.sample(seconds, music);
    fill_music_texels(music, beat_phase(tempo, seconds), texels);
}
