// IEEE 754 binary16 ("half") from float, for texel data uploaded as rgba16float: rounded to the
// nearest half, ties to even; beyond the largest half (65504) the result is an infinity, a NaN
// stays a NaN, and values too small for a normal half become subnormals or zero. Pure.
#pragma once

#include <cstdint>

std::uint16_t float_to_half(float value);
