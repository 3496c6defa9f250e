// The bits of a 32-bit float as an unsigned integer, for code that reads its sign, exponent and
// significand (half floats, a fast logarithm, hashing). What std::bit_cast does; a copy of the
// bytes, since the browser build's standard library has no std::bit_cast.
#pragma once

#include <cstdint>
#include <cstring>

static_assert(sizeof(float) == sizeof(std::uint32_t));

inline std::uint32_t float_bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
