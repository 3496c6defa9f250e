#include "engine/textures/triangle_filter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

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

uint8_t to_channel(float value) {
    // Round half up; the value is never negative, so this is rounding to nearest.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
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

    // One output row at a time: the vertical pass blends whole source rows into one float row
    // (contiguous, so it vectorises), the horizontal pass then reads that row from cache.
    const size_t source_row_floats = source.row_bytes();
    std::vector<float> blended(source_row_floats);
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(blended.begin(), blended.end(), 0.0f);
        const float* row_weights = rows.weights.data() + rows.offset[y];
        for (uint32_t tap = 0; tap < rows.count[y]; ++tap) {
            const float weight = row_weights[tap];
            const uint8_t* in = source.pixels.data() + source.row_bytes() * (rows.first[y] + tap);
            float* out = blended.data();
            for (size_t k = 0; k < source_row_floats; ++k) {
                out[k] += weight * static_cast<float>(in[k]);
            }
        }

        uint8_t* out = target.pixels.data() + target.row_bytes() * y;
        for (uint32_t x = 0; x < width; ++x) {
            const float* column_weights = columns.weights.data() + columns.offset[x];
            const float* in = blended.data() + size_t{columns.first[x]} * 4;
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (uint32_t tap = 0; tap < columns.count[x]; ++tap) {
                const float weight = column_weights[tap];
                for (int c = 0; c < 4; ++c) sum[c] += weight * in[tap * 4 + c];
            }
            for (int c = 0; c < 4; ++c) out[x * 4 + c] = to_channel(sum[c]);
        }
    }
    return target;
}
