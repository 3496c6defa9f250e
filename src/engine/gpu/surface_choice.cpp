/*
 * Pure choices for configuring the window surface. The format and alpha mode come from the
 * capability lists, the size is raised to at least 1 by 1, and each surface-texture status maps to
 * one frame action.
 */
#include "engine/gpu/surface_choice.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/gpu/texture_format_name.h"

std::optional<WGPUTextureFormat> choose_surface_format(std::span<const WGPUTextureFormat> formats) {
    if (formats.empty()) return std::nullopt;
    // For example {BGRA8Unorm, BGRA8UnormSrgb} gives BGRA8UnormSrgb, while {RGBA16Float} has no
    // sRGB entry and gives RGBA16Float.
    const auto srgb = std::find_if(formats.begin(), formats.end(), is_srgb_format);
    return srgb != formats.end() ? *srgb : formats.front();
}

std::optional<WGPUCompositeAlphaMode> choose_alpha_mode(
    std::span<const WGPUCompositeAlphaMode> modes) {
    if (modes.empty()) return std::nullopt;
    return modes.front();
}

SurfaceSize clamp_surface_size(uint32_t width, uint32_t height) {
    return SurfaceSize{std::max(width, 1u), std::max(height, 1u)};
}

SurfaceTextureAction surface_texture_action(WGPUSurfaceGetCurrentTextureStatus status) {
    switch (status) {
        case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal: return SurfaceTextureAction::Use;
        case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal:
            return SurfaceTextureAction::UseThenReconfigure;
        case WGPUSurfaceGetCurrentTextureStatus_Outdated:
        case WGPUSurfaceGetCurrentTextureStatus_Lost:
            return SurfaceTextureAction::ReconfigureAndSkip;
        case WGPUSurfaceGetCurrentTextureStatus_Timeout: return SurfaceTextureAction::Skip;
        // Error, and any number outside the enum, lands here.
        default: return SurfaceTextureAction::Fail;
    }
}
