// How the fixed-size picture is fitted into a target of another shape: the scale of the copy
// quad, so the picture keeps its aspect ratio, fills one dimension and leaves black bars (the copy
// pass's clear colour) in the other. Pure single-precision arithmetic; any thread.
#pragma once

#include <cstdint>

struct CopyScale {
    float x = 1.0f;
    float y = 1.0f;

    friend bool operator==(const CopyScale&, const CopyScale&) = default;
};

// A wider target than the picture gets bars left and right (x < 1); any other, including the
// same aspect, bars above and below (y <= 1). Sizes are at least 1 (the surface size clamp).
CopyScale letterbox_scale(std::uint32_t target_width, std::uint32_t target_height,
                          std::uint32_t render_width, std::uint32_t render_height);
