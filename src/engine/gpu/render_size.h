// The size of the offscreen picture, made once from the render height (the --res value): the
// width follows the 21:9 rule, height * 21 / 9 truncated toward zero, computed in 64 bits so
// neither the product nor the width can wrap (4294967295 lines give 10021590355 columns).
// Whether a device can hold it is decided in one place, fits_error/check_fits, whose message
// carries that true width; the render kit (for the live demo and the export alike) asks it
// before the first render-sized target exists. The window does not take this size: it covers
// the display, and the picture is letterboxed into it.
//
// A plain value: copy it freely. width() narrows to the 32 bits a texture takes; any size a GPU
// can hold fits there, so it is only used once the size was checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/gpu/webgpu_api.h"

class RenderSize {
public:
    explicit constexpr RenderSize(std::uint32_t height)
        : height_(height), exact_width_(std::uint64_t{height} * 21u / 9u) {}

    constexpr std::uint32_t height() const { return height_; }
    constexpr std::uint64_t exact_width() const { return exact_width_; }
    constexpr std::uint32_t width() const { return static_cast<std::uint32_t>(exact_width_); }

    // The message for a size beyond `max_texture_dimension_2d` on either side, or nothing.
    std::optional<std::string> fits_error(std::uint32_t max_texture_dimension_2d) const;
    // The same for the device's largest 2D texture.
    std::optional<std::string> fits_error(WGPUDevice device) const;
    // Throws Error with that message when the device's largest 2D texture cannot hold the
    // picture.
    void check_fits(WGPUDevice device) const;

    friend constexpr bool operator==(const RenderSize&, const RenderSize&) = default;

private:
    std::uint32_t height_;
    std::uint64_t exact_width_;
};
