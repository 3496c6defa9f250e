#include "main/base/half_float.h"

#include "main/base/float_bits.h"

std::uint16_t float_to_half(float value) {
    const auto bits = float_bits(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        // Infinity keeps its sign; a NaN keeps its top payload bits and stays quiet.
        const std::uint32_t nan = mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u;
        return static_cast<std::uint16_t>(sign | 0x7C00u | nan);
    }
    const int half_exponent = static_cast<int>(exponent) - 127 + 15;
    if (half_exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (half_exponent <= 0) {
        // Subnormal half (or zero): the significand with its hidden bit, shifted into place.
        if (half_exponent < -10) return sign;
        mantissa |= 0x800000u;
        const auto shift = static_cast<std::uint32_t>(14 - half_exponent);
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u) != 0)) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    // Normal: round the 23-bit significand to 10 bits; a carry out of it moves into the exponent
    // (and from the largest exponent on to infinity), which the plain addition does.
    std::uint32_t half = (static_cast<std::uint32_t>(half_exponent) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0)) ++half;
    return static_cast<std::uint16_t>(sign | half);
}
