// C++ mirrors of the two WGSL uniform blocks, byte for byte (little-endian f32 on every platform
// the demo runs on). The static_asserts pin each field to the offset the WGSL struct layout rules
// give it, so a reordered or added field fails to compile instead of feeding shaders garbage.
// Plain values; any thread.
#pragma once

#include <cstddef>

// Group 0 of every pass: resolution, phase time and effect1. 16 bytes.
struct PhaseUniforms {
    float resolution[2] = {0.0f, 0.0f};
    float time = 0.0f;     // seconds since the active phase began
    float effect1 = 0.0f;  // the post-processing curve at the demo time
};
static_assert(sizeof(PhaseUniforms) == 16);
static_assert(offsetof(PhaseUniforms, resolution) == 0);
static_assert(offsetof(PhaseUniforms, time) == 8);
static_assert(offsetof(PhaseUniforms, effect1) == 12);

// Binding 2 of the copy: the WGSL struct is 24 bytes (its vec2 aligns it to 8), so the last four
// bytes are padding and always zero.
struct CopyUniforms {
    float scale[2] = {1.0f, 1.0f};
    float time = 0.0f;  // the demo time itself, not the phase time
    float effect1 = 0.0f;
    float effect2 = 0.0f;
    float padding = 0.0f;
};
static_assert(sizeof(CopyUniforms) == 24);
static_assert(offsetof(CopyUniforms, scale) == 0);
static_assert(offsetof(CopyUniforms, time) == 8);
static_assert(offsetof(CopyUniforms, effect1) == 12);
static_assert(offsetof(CopyUniforms, effect2) == 16);
static_assert(offsetof(CopyUniforms, padding) == 20);
