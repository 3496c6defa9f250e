// Getting the window's texture for one frame and presenting it, with the recoveries a window
// needs: an outdated or lost surface is configured again and the frame skipped, a timeout skips
// the frame, a suboptimal texture is used and the surface configured again after presenting.
// Skipping is safe because the application requests the next redraw regardless.
//
// Shared by every path that draws to the window (the clear frame, the copy pass).
// Main thread only.
#pragma once

#include <optional>

#include "engine/gpu/gpu_context.h"
#include "engine/gpu/gpu_handle.h"

struct SurfaceTexture {
    GpuTexture texture;
    GpuTextureView view;  // default view: the texture's own format and dimension
    bool reconfigure_after_present = false;
};

// The texture to draw this frame into, or nothing when the frame is to be skipped.
// Throws Error on a status that cannot be recovered from.
std::optional<SurfaceTexture> acquire_surface_texture(GpuContext& context);

// Presents the frame, releases its view and texture, configures the surface again if it was
// suboptimal and lets Dawn process due events.
void present_surface_texture(GpuContext& context, SurfaceTexture frame);
