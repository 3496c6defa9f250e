/*
 * Draws deterministic test frames for a given time and serves them from numbered slots. With zero
 * work per pixel, each 8x8 block gets a colour from a hash of the time and the block, so different
 * times give different pictures. Otherwise a sum of sines, iterated work_per_pixel times, gives a
 * smooth picture whose cost grows with that count.
 */
#include "support/synthetic_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Scrambles the bits so nearby inputs give unrelated outputs.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

std::vector<std::uint8_t> draw_synthetic_frame(FrameFormat format, double demo_seconds,
                                               int work_per_pixel) {
    std::vector<std::uint8_t> pixels(format.frame_bytes());
    // Times are rounded to whole microseconds, so times closer than half a microsecond can draw
    // the same frame.
    const auto micros = static_cast<std::uint64_t>(std::llround(demo_seconds * 1e6));
    const bool bgra = format.order == PixelOrder::bgra;
    const auto t = static_cast<float>(demo_seconds);
    for (std::uint32_t y = 0; y < format.height; ++y) {
        for (std::uint32_t x = 0; x < format.width; ++x) {
            std::uint8_t r = 0;
            std::uint8_t g = 0;
            std::uint8_t b = 0;
            if (work_per_pixel == 0) {
                // Pixel (17, 5) falls in block (2, 0).
                const std::uint64_t h = mix(micros * 1000003u + (y / 8) * 4099u + x / 8);
                // Each byte maps into 32..223: 0 gives 32 and 255 gives 223.
                r = static_cast<std::uint8_t>(32 + (h & 0xff) * 192 / 256);
                g = static_cast<std::uint8_t>(32 + ((h >> 8) & 0xff) * 192 / 256);
                b = static_cast<std::uint8_t>(32 + ((h >> 16) & 0xff) * 192 / 256);
            } else {
                const auto fx = static_cast<float>(x);
                const auto fy = static_cast<float>(y);
                float v = std::sin(fx * 0.05f + t) + std::sin(fy * 0.07f - t * 1.3f);
                for (int i = 0; i < work_per_pixel; ++i) {
                    v += 0.2f * std::sin((fx + fy) * 0.03f + v + t * 0.7f + static_cast<float>(i));
                }
                // Sine values from -1 to 1 give roughly 38..218.
                r = static_cast<std::uint8_t>(128.0f + 90.0f * std::sin(v));
                g = static_cast<std::uint8_t>(128.0f + 90.0f * std::sin(v + 2.1f));
                b = static_cast<std::uint8_t>(128.0f + 90.0f * std::sin(v + 4.2f));
            }
            std::uint8_t* p = pixels.data() + (std::size_t{y} * format.width + x) * 4;
            p[0] = bgra ? b : r;
            p[1] = g;
            p[2] = bgra ? r : b;
            p[3] = 255;
        }
    }
    return pixels;
}

SyntheticFrameSource::SyntheticFrameSource(FrameFormat format, int work_per_pixel)
    : format_(format), work_per_pixel_(work_per_pixel) {}

void SyntheticFrameSource::render(int slot, double demo_seconds) {
    if (on_render) on_render(demo_seconds);
    ++renders;
    // at throws std::out_of_range for a slot outside slots_.
    slots_.at(static_cast<std::size_t>(slot)) =
        draw_synthetic_frame(format_, demo_seconds, work_per_pixel_);
}

void SyntheticFrameSource::read_back(int slot, std::span<std::uint8_t> out) {
    const std::vector<std::uint8_t>& pixels = slots_.at(static_cast<std::size_t>(slot));
    // Copies the smaller size, so a short `out` receives only the start of the frame and a longer
    // one keeps its tail unchanged.
    std::memcpy(out.data(), pixels.data(), std::min(out.size(), pixels.size()));
}
