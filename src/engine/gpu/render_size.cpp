/*
 * Checks the picture size against a device's largest 2D texture. The limit overload compares both
 * sides and formats the message, the device overload reads that limit first, and check_fits turns
 * a message into a thrown Error.
 */
#include "engine/gpu/render_size.h"

#include <fmt/format.h>

#include "main/base/error.h"

std::optional<std::string> RenderSize::fits_error(std::uint32_t max_texture_dimension_2d) const {
    // Equal to the limit still fits: a limit of 8192 admits height 3511 (width 73731 / 9 = 8192)
    // but not 3512 (width 8194).
    if (exact_width_ <= max_texture_dimension_2d && height_ <= max_texture_dimension_2d) {
        return std::nullopt;
    }
    return fmt::format(
        "Render size {} x {} exceeds the GPU's largest 2D texture ({} px); use a smaller --res",
        exact_width_, height_, max_texture_dimension_2d);
}

std::optional<std::string> RenderSize::fits_error(WGPUDevice device) const {
    WGPULimits limits{};
    if (wgpuDeviceGetLimits(device, &limits) != WGPUStatus_Success) {
        throw Error("Cannot read the GPU device's limits");
    }
    return fits_error(limits.maxTextureDimension2D);
}

void RenderSize::check_fits(WGPUDevice device) const {
    if (const auto error = fits_error(device)) throw Error(*error);
}
