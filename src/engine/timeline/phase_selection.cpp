/*
 * Computes a phase's opacity as a linear ramp up over fade_in, down over fade_out, and 1 in
 * between.
 */
#include "engine/timeline/phase_selection.h"

float phase_fade(float phase_time, float duration, float fade_in, float fade_out) {
    if (fade_in > phase_time) return phase_time / fade_in;
    if (phase_time > duration - fade_out) return (duration - phase_time) / fade_out;
    return 1.0f;
}
