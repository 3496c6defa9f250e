// The pure decisions behind the GPU context: the surface format and alpha mode picked from what
// the surface offers, the window-size clamp and what to do with each surface-texture status (the
// render size is RenderSize's). No GPU or window calls, so all of it is unit-tested.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/gpu/webgpu_api.h"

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

// What a frame does with the status of wgpuSurfaceGetCurrentTexture.
enum class SurfaceTextureAction {
    Use,                 // a texture is ready
    UseThenReconfigure,  // usable, but the surface no longer matches the window well
    ReconfigureAndSkip,  // outdated or lost: configure again and try next frame
    Skip,                // timed out: try next frame
    Fail,                // anything else cannot be recovered from
};

SurfaceTextureAction surface_texture_action(WGPUSurfaceGetCurrentTextureStatus status);
