// Authoring mode's read-outs drawn into the window after the copy pass, at the window's own
// resolution whatever the render size: the message of the file that failed to load on a dark
// translucent panel along the bottom, and the HUD's lines on one in the top-right corner. Both
// are drawn straight into the surface texture, so nothing of them reaches the offscreen targets,
// a contact sheet or an export.
//
// Owns a text renderer of its own (the demo's font, made for the window's size and format, so
// the scene's overlay text renderer and its glyph cache stay as they were) and the panel
// pipeline. Built once per session by the Engine in authoring mode. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/frame_target.h"
#include "engine/gpu/gpu_handle.h"
#include "engine/text/font.h"
#include "engine/text/text_renderer.h"

struct OverlayContent {
    std::string_view error;              // empty: no error panel
    std::span<const std::string> hud;    // empty: no HUD
};

class AuthoringOverlay {
public:
    // At most this many lines of an error message are shown; the rest is on standard error.
    static constexpr std::size_t kMaxErrorLines = 10;

    AuthoringOverlay(WGPUDevice device, WGPUTextureFormat format, std::vector<Font> fonts);

    // Records the "Authoring Overlay Pass" over what the recording's target (the window's
    // texture, in the overlay's format) holds. Records nothing when `content` is empty. A text
    // the font cannot draw is left out rather than stopping the frame.
    void encode(const FrameRecording& frame, const OverlayContent& content);

private:
    struct Panel {
        float x = 0, y = 0, width = 0, height = 0;
    };
    std::size_t columns_for(float width_px, float text_px);

    TextRenderer text_;
    GpuRenderPipeline panel_pipeline_;
    // Scratch kept between frames: the lines, their sections and the panels.
    std::vector<std::string> error_lines_;
    std::vector<TextSection> sections_;
    std::vector<Panel> panels_;
    float measured_text_px_ = 0.0f;
    float char_advance_px_ = 0.0f;
};
