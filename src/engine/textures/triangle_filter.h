// Resampling of RGBA images to an exact new size with a triangle (tent) filter; the mip chain's
// only filter, written here so the result is fully defined by its formula.
//
// Along each axis independently: output pixel j has its centre at source coordinate
// c = (j + 0.5) * src / dst; every source pixel i whose centre i + 0.5 lies within s of c
// contributes with weight max(0, 1 - |i + 0.5 - c| / s), where s = max(src / dst, 1). The weights
// of each output pixel are normalised to sum to 1 (so the borders, where part of the tent falls
// outside the image, keep full brightness). The two axes combine as a product, the sums run in
// single-precision float without rounding in between, and each channel is rounded to nearest and
// clamped to 0..255 once, at the end. All four channels are filtered alike (alpha is not
// premultiplied).
// Pure; any thread.
#pragma once

#include <cstdint>

#include "engine/textures/rgba_image.h"

// `width` and `height` must be at least 1, and so must the source's.
RgbaImage resample_triangle(const RgbaImage& source, uint32_t width, uint32_t height);
