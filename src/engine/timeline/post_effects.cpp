#include "engine/timeline/post_effects.h"

PostEffects evaluate_post_effects(std::span<const PostEffectKeyframe> keyframes, float t) {
    if (keyframes.empty()) return {};
    const PostEffectKeyframe& first = keyframes.front();
    const PostEffectKeyframe& last = keyframes.back();
    if (t <= first.time) return {first.effect1, first.effect2};
    if (t >= last.time) return {last.effect1, last.effect2};
    for (std::size_t i = 0; i + 1 < keyframes.size(); ++i) {
        const PostEffectKeyframe& a = keyframes[i];
        const PostEffectKeyframe& b = keyframes[i + 1];
        // A zero-length pair can never hold t, so the division below never sees zero.
        if (a.time <= t && t < b.time) {
            const float f = (t - a.time) / (b.time - a.time);
            return {(b.effect1 - a.effect1) * f + a.effect1,
                    (b.effect2 - a.effect2) * f + a.effect2};
        }
    }
    // Only an unordered list gets here: no adjacent pair brackets t.
    return {first.effect1, first.effect2};
}
