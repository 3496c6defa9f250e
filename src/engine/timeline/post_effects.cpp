/*
 * Evaluates the two post-effect parameters at time t by locating the surrounding keyframes and
 * interpolating linearly between them.
 */
#include "engine/timeline/post_effects.h"

#include "engine/timeline/key_position.h"

PostEffects evaluate_post_effects(std::span<const PostEffectKeyframe> keyframes, float t) {
    if (keyframes.empty()) return {};
    const KeyPosition at = locate_key(keyframes, t);
    const PostEffectKeyframe& a = keyframes[at.key];
    if (!at.f) return {a.effect1, a.effect2};
    const PostEffectKeyframe& b = keyframes[at.key + 1];
    const float f = *at.f;
    // E.g. effect1 going from 2 to 6 with f = 0.25 gives 4 * 0.25 + 2 = 3.
    return {(b.effect1 - a.effect1) * f + a.effect1, (b.effect2 - a.effect2) * f + a.effect2};
}
