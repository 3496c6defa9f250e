// The pure decisions behind the GPU context: the render size, the surface format and alpha mode
// picked from what the surface offers, the window-size clamp, the render-size limit check and what
// to do with each surface-texture status. No GPU or window calls, so all of it is unit-tested.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/gpu/webgpu_api.h"

// Render width for a render height: height * 21 / 9, truncated toward zero, in 64 bits so
// neither the product nor the result can wrap (4294967295 lines give 10021590355 columns).
uint64_t exact_render_width(uint32_t render_height);

// The same narrowed to 32 bits, as the targets take it; it only loses digits for heights far
// beyond any GPU's texture limit, which the render-size check (given the exact width) rejects.
uint32_t render_width_for(uint32_t render_height);

// The first sRGB-encoded format of the list, else its first entry; nothing for an empty list.
std::optional<WGPUTextureFormat> choose_surface_format(std::span<const WGPUTextureFormat> formats);

// The first alpha mode of the list; nothing for an empty list.
std::optional<WGPUCompositeAlphaMode> choose_alpha_mode(
    std::span<const WGPUCompositeAlphaMode> modes);

struct SurfaceSize {
    uint32_t width = 1;
    uint32_t height = 1;
    bool operator==(const SurfaceSize&) const = default;
};

// A surface cannot be configured with a zero dimension (a minimised or not yet mapped window
// reports one), so each side is raised to at least 1 on its own.
SurfaceSize clamp_surface_size(uint32_t width, uint32_t height);

// The message for a render size that does not fit the device's largest 2D texture, or nothing
// when it fits. Checked before the first render-sized target exists, so the user gets a remedy
// instead of a validation error from deep inside set-up.
std::optional<std::string> render_size_error(uint64_t render_width, uint32_t render_height,
                                             uint32_t max_texture_dimension_2d);

// What a frame does with the status of wgpuSurfaceGetCurrentTexture.
enum class SurfaceTextureAction {
    Use,                 // a texture is ready
    UseThenReconfigure,  // usable, but the surface no longer matches the window well
    ReconfigureAndSkip,  // outdated or lost: configure again and try next frame
    Skip,                // timed out: try next frame
    Fail,                // anything else cannot be recovered from
};

SurfaceTextureAction surface_texture_action(WGPUSurfaceGetCurrentTextureStatus status);
