#include "engine/textures/triangle_filter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

// SSE2 is part of every x86-64 processor; elsewhere (or with LUMOX_FILTER_NO_SIMD defined) the
// plain loops below do the same arithmetic in the same order, so both give the same bytes.
#if !defined(LUMOX_FILTER_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64))
#define LUMOX_FILTER_SSE2 1
#include <emmintrin.h>
#else
#define LUMOX_FILTER_SSE2 0
#endif

namespace {

// The taps of every output pixel along one axis, computed once per axis instead of once per
// pixel: output j reads `count[j]` source pixels from `first[j]` on, with the normalised
// weights at `weights[offset[j]]`.
struct AxisTaps {
    std::vector<uint32_t> first;
    std::vector<uint32_t> count;
    std::vector<uint32_t> offset;
    std::vector<float> weights;
};

AxisTaps axis_taps(uint32_t source_size, uint32_t target_size) {
    AxisTaps taps;
    taps.first.resize(target_size);
    taps.count.resize(target_size);
    taps.offset.resize(target_size);
    const double scale = static_cast<double>(source_size) / static_cast<double>(target_size);
    const double support = std::max(scale, 1.0);
    std::vector<double> raw;
    for (uint32_t j = 0; j < target_size; ++j) {
        const double centre = (j + 0.5) * scale;
        // Source centres i + 0.5 strictly inside (centre - support, centre + support); the
        // endpoints would get weight 0 anyway.
        const auto lowest = static_cast<int64_t>(std::floor(centre - support - 0.5));
        const auto highest = static_cast<int64_t>(std::ceil(centre + support - 0.5));
        const int64_t begin = std::max<int64_t>(lowest, 0);
        const int64_t end = std::min<int64_t>(highest, int64_t{source_size} - 1);
        raw.clear();
        int64_t first = -1;
        double total = 0.0;
        for (int64_t i = begin; i <= end; ++i) {
            const double weight = 1.0 - std::abs(static_cast<double>(i) + 0.5 - centre) / support;
            if (weight <= 0.0) {
                if (first >= 0) break;  // past the tent
                continue;
            }
            if (first < 0) first = i;
            raw.push_back(weight);
            total += weight;
        }
        // The nearest source centre is at most half a pixel away and support >= 1, so every
        // output pixel has at least one tap of weight >= 0.5.
        assert(first >= 0 && total > 0.0);
        taps.first[j] = static_cast<uint32_t>(first);
        taps.count[j] = static_cast<uint32_t>(raw.size());
        taps.offset[j] = static_cast<uint32_t>(taps.weights.size());
        for (const double weight : raw) {
            taps.weights.push_back(static_cast<float>(weight / total));
        }
    }
    return taps;
}

#if LUMOX_FILTER_SSE2
// Sixteen floats in four registers; named members rather than an array keep them out of memory.
struct Floats16 {
    __m128 a, b, c, d;
};

// Sixteen bytes widened to floats and multiplied by `weight`.
inline Floats16 weighted_floats(const uint8_t* bytes16, float weight_value) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 weight = _mm_set1_ps(weight_value);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes16));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    return {_mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero))),
            _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero))),
            _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero))),
            _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)))};
}
#endif

// Blends `count` (at least 1) consecutive source rows into `out` (row_bytes floats): the sum of
// weight * row, in tap order, so every lane sees the same operations in the same order whichever
// branch runs.
void blend_rows(const uint8_t* first_row, size_t row_bytes, const float* weights, uint32_t count,
                float* out) {
    size_t k = 0;
#if LUMOX_FILTER_SSE2
    for (; k + 16 <= row_bytes; k += 16) {
        const uint8_t* in = first_row + k;
        Floats16 sum = weighted_floats(in, weights[0]);
        for (uint32_t tap = 1; tap < count; ++tap) {
            const Floats16 next = weighted_floats(in + row_bytes * tap, weights[tap]);
            sum.a = _mm_add_ps(sum.a, next.a);
            sum.b = _mm_add_ps(sum.b, next.b);
            sum.c = _mm_add_ps(sum.c, next.c);
            sum.d = _mm_add_ps(sum.d, next.d);
        }
        _mm_storeu_ps(out + k, sum.a);
        _mm_storeu_ps(out + k + 4, sum.b);
        _mm_storeu_ps(out + k + 8, sum.c);
        _mm_storeu_ps(out + k + 12, sum.d);
    }
#endif
    for (; k < row_bytes; ++k) {
        float sum = weights[0] * static_cast<float>(first_row[k]);
        for (uint32_t tap = 1; tap < count; ++tap) {
            sum += weights[tap] * static_cast<float>(first_row[row_bytes * tap + k]);
        }
        out[k] = sum;
    }
}

// Filters one blended float row horizontally into `width` output pixels, rounding to nearest
// (half up: the values are never negative) and clamping to 0..255.
void filter_row(const float* blended, const AxisTaps& columns, uint32_t width, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x) {
        const float* weights = columns.weights.data() + columns.offset[x];
        const float* in = blended + size_t{columns.first[x]} * 4;
        const uint32_t count = columns.count[x];
#if LUMOX_FILTER_SSE2
        __m128 sum = _mm_mul_ps(_mm_set1_ps(weights[0]), _mm_loadu_ps(in));
        for (uint32_t tap = 1; tap < count; ++tap) {
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[tap]), _mm_loadu_ps(in + 4 * tap)));
        }
        const __m128 clamped = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        const __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.5f)));
        const __m128i words = _mm_packs_epi32(rounded, rounded);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out + size_t{x} * 4, &bytes, 4);
#else
        for (int c = 0; c < 4; ++c) {
            float sum = weights[0] * in[c];
            for (uint32_t tap = 1; tap < count; ++tap) sum += weights[tap] * in[4 * tap + c];
            out[size_t{x} * 4 + c] = static_cast<uint8_t>(std::clamp(sum, 0.0f, 255.0f) + 0.5f);
        }
#endif
    }
}

}  // namespace

RgbaImage resample_triangle(const RgbaImage& source, uint32_t width, uint32_t height) {
    assert(source.width > 0 && source.height > 0 && width > 0 && height > 0);
    assert(source.pixels.size() == source.row_bytes() * source.height);
    const AxisTaps columns = axis_taps(source.width, width);
    const AxisTaps rows = axis_taps(source.height, height);

    RgbaImage target;
    target.width = width;
    target.height = height;
    target.pixels.resize(target.row_bytes() * height);

    // One output row at a time: the vertical pass blends whole source rows into one float row,
    // the horizontal pass then reads that row while it is still in cache.
    std::vector<float> blended(source.row_bytes());
    for (uint32_t y = 0; y < height; ++y) {
        blend_rows(source.pixels.data() + source.row_bytes() * rows.first[y], source.row_bytes(),
                   rows.weights.data() + rows.offset[y], rows.count[y], blended.data());
        filter_row(blended.data(), columns, width, target.pixels.data() + target.row_bytes() * y);
    }
    return target;
}
