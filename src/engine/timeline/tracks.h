// The scene's keyframed tracks as functions of demo time, and the texel data of the "tracks"
// input that carries them to the shaders. A track reads its keys exactly as the post-processing
// curve does (in list order, first/last by position, equal times forming a step; see
// key_position.h), except that the fraction between two keys is shaped by the interpolation of
// the pair's first key. Pure: no state, no allocation; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "main/scene/scene.h"

// 0 for no keys. Between keys a and b: (b.value - a.value) * shape(f) + a.value in single
// precision, with shape 0 (step: a.value itself), f (linear), f²(3 - 2f) (smooth) or f² (ramp).
float sample_track(std::span<const TrackKeyDef> keys, float t);

// The "tracks" texture: one rgba16float texel per track in scene order, one row; at least one
// texel, so a scene without tracks still has a texture to bind.
std::size_t tracks_texture_width(std::size_t track_count);
constexpr std::size_t kTracksTexelChannels = 4;

// Fills `texels` (tracks_texture_width(tracks.size()) * 4 halves) for demo time t: texel i is
// (track i's value, 0, 0, 1); the one texel of a scene without tracks is (0, 0, 0, 1). Values are
// rounded to half precision: above 2048 in magnitude whole numbers are no longer all exact, and
// beyond 65504 they become infinite.
void fill_tracks_texels(std::span<const TrackDef> tracks, float t, std::span<std::uint16_t> texels);
