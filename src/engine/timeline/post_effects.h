// The post-processing curve: two effect parameters as a piecewise linear function of demo time,
// held constant before the first and after the last keyframe. The keyframes are used exactly as
// the scene lists them (not sorted or checked), so the first/last tests go by list position.
// Pure: no state, no allocation; any thread.
#pragma once

#include <span>

#include "main/scene/scene.h"

struct PostEffects {
    float effect1 = 0.0f;
    float effect2 = 0.0f;

    friend bool operator==(const PostEffects&, const PostEffects&) = default;
};

// (0, 0) for no keyframes. Between two keyframes: (later - earlier) * f + earlier in single
// precision, in that order, so the shaders see the same values on every platform.
PostEffects evaluate_post_effects(std::span<const PostEffectKeyframe> keyframes, float t);
