#include "engine/gpu/surface_choice.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/gpu/texture_format_name.h"

uint64_t exact_render_width(uint32_t render_height) { return uint64_t{render_height} * 21u / 9u; }

uint32_t render_width_for(uint32_t render_height) {
    return static_cast<uint32_t>(exact_render_width(render_height));
}

std::optional<WGPUTextureFormat> choose_surface_format(std::span<const WGPUTextureFormat> formats) {
    if (formats.empty()) return std::nullopt;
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

std::optional<std::string> render_size_error(uint64_t render_width, uint32_t render_height,
                                             uint32_t max_texture_dimension_2d) {
    if (render_width <= max_texture_dimension_2d && render_height <= max_texture_dimension_2d) {
        return std::nullopt;
    }
    return fmt::format(
        "Render size {} x {} exceeds the GPU's largest 2D texture ({} px); use a smaller --res",
        render_width, render_height, max_texture_dimension_2d);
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
        default: return SurfaceTextureAction::Fail;
    }
}
