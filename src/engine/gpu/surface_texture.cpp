/*
 * Acquires and presents the window's texture for one frame on the GPU context's surface.
 * acquire_surface_texture turns the status into an action through surface_texture_action and
 * returns the texture with its default view, or nothing when the frame is skipped.
 * present_surface_texture takes that frame by value, presents it, drops its view and then its
 * texture, reconfigures when the acquisition was suboptimal and lets the context process events.
 */
#include "engine/gpu/surface_texture.h"

#include <fmt/format.h>

#include "engine/gpu/surface_choice.h"
#include "main/base/error.h"

namespace {

// Words for the Fail message; the numeric status is printed beside them, so an unnamed value still
// shows up.
std::string_view status_name(WGPUSurfaceGetCurrentTextureStatus status) {
    switch (status) {
        case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal: return "success";
        case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal: return "suboptimal";
        case WGPUSurfaceGetCurrentTextureStatus_Timeout: return "timeout";
        case WGPUSurfaceGetCurrentTextureStatus_Outdated: return "outdated";
        case WGPUSurfaceGetCurrentTextureStatus_Lost: return "lost";
        case WGPUSurfaceGetCurrentTextureStatus_Error: return "error";
        default: return "unknown status";
    }
}

}  // namespace

std::optional<SurfaceTexture> acquire_surface_texture(GpuContext& context) {
    WGPUSurfaceTexture surface_texture{};
    wgpuSurfaceGetCurrentTexture(context.surface(), &surface_texture);
    // Whatever the status, a returned texture is ours to release.
    GpuTexture texture{surface_texture.texture};

    switch (surface_texture_action(surface_texture.status)) {
        case SurfaceTextureAction::Use:
        case SurfaceTextureAction::UseThenReconfigure: break;
        // Reconfigure now so the next frame's acquisition can succeed; any texture that came back
        // with this status is released when `texture` leaves scope.
        case SurfaceTextureAction::ReconfigureAndSkip: context.reconfigure(); return std::nullopt;
        case SurfaceTextureAction::Skip: return std::nullopt;
        case SurfaceTextureAction::Fail:
            throw Error(fmt::format("Cannot get the window's surface texture ({}, status {})",
                              status_name(surface_texture.status),
                              static_cast<uint32_t>(surface_texture.status)));
    }
    // A success status with a null texture is still refused.
    if (!texture) throw Error("The window surface returned no texture");

    SurfaceTexture frame;
    // The view is made while `texture` still holds the texture, before it is moved into the frame.
    frame.view = GpuTextureView{wgpuTextureCreateView(texture.get(), nullptr)};
    frame.texture = std::move(texture);
    frame.reconfigure_after_present =
        surface_texture.status == WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal;
    return frame;
}

void present_surface_texture(GpuContext& context, SurfaceTexture frame) {
    wgpuSurfacePresent(context.surface());
    const bool reconfigure = frame.reconfigure_after_present;
    // View first, then texture; both are released after presenting and before any reconfigure.
    frame.view.reset();
    frame.texture.reset();
    if (reconfigure) context.reconfigure();
    context.process_events();
}
