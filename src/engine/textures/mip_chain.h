// The mip chain of an image texture, computed on the CPU: level 0 is the image itself, each
// further level is the previous one resampled with the triangle filter to
// max(w / 2, 1) x max(h / 2, 1) (integer halving), down to 1 x 1. Building each level from the
// one before keeps the cost near 1/3 of a single full-size pass.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/textures/rgba_image.h"

// floor(log2(max(width, height))) + 1, evaluated in single precision as the texture descriptor
// has always been given it. For every size a texture can have (up to 2^24) this equals the
// number of halvings down to 1 x 1 plus one. Both sizes must be at least 1.
uint32_t mip_level_count(uint32_t width, uint32_t height);

// mip_level_count(base) levels, level 0 first.
std::vector<RgbaImage> build_mip_chain(RgbaImage base);
