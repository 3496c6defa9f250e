/*
 * Samples each keyframed track at a demo time, shaping the fraction between the located keys by
 * the first key's interpolation, and packs the values as half-float RGBA texels for upload.
 */
#include "engine/timeline/tracks.h"

#include <algorithm>
#include <cassert>

#include "engine/timeline/key_position.h"
#include "main/base/half_float.h"

namespace {

float shaped(TrackInterpolation mode, float f) {
    switch (mode) {
        case TrackInterpolation::Step:
            return 0.0f;
        case TrackInterpolation::Linear:
            return f;
        case TrackInterpolation::Smooth:
            // Smoothstep: f = 0.25 gives 0.0625 * 2.5 = 0.15625, with zero slope at both ends.
            return f * f * (3.0f - 2.0f * f);
        case TrackInterpolation::Ramp:
            return f * f;
    }
    // Reached only for a value outside the four enumerators, which is then treated as linear.
    return f;
}

}  // namespace

float sample_track(std::span<const TrackKeyDef> keys, float t) {
    if (keys.empty()) return 0.0f;
    const KeyPosition at = locate_key(keys, t);
    const TrackKeyDef& a = keys[at.key];
    // A step holds the first value as it is, so an infinite next value cannot turn it into NaN.
    if (!at.f || a.interpolation == TrackInterpolation::Step) return a.value;
    const TrackKeyDef& b = keys[at.key + 1];
    return (b.value - a.value) * shaped(a.interpolation, *at.f) + a.value;
}

std::size_t tracks_texture_width(std::size_t track_count) { return std::max<std::size_t>(track_count, 1); }

void fill_tracks_texels(std::span<const TrackDef> tracks, float t, std::span<std::uint16_t> texels) {
    assert(texels.size() == tracks_texture_width(tracks.size()) * kTracksTexelChannels);
    // Converted once outside the loop, since every texel repeats them.
    const std::uint16_t zero = float_to_half(0.0f);
    const std::uint16_t one = float_to_half(1.0f);
    // Counts texels, not tracks, so the padding texel of a scene without tracks is also written,
    // with value 0.
    for (std::size_t i = 0; i < texels.size() / kTracksTexelChannels; ++i) {
        const float value = i < tracks.size() ? sample_track(tracks[i].keys, t) : 0.0f;
        std::uint16_t* texel = texels.data() + i * kTracksTexelChannels;
        texel[0] = float_to_half(value);
        texel[1] = zero;
        texel[2] = zero;
        texel[3] = one;
    }
}
