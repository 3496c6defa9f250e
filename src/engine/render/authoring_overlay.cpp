/*
 * For each frame that has something to show, lays out the panels in pixels scaled from the window
 * height: an error panel across the bottom and a HUD panel in the top-right corner. It queues
 * their text and records one loaded pass that draws them. Each panel is the solid-colour
 * full-screen triangle cut down by a scissor, and the text is drawn last over all panels.
 * error_lines_, sections_ and panels_ are rebuilt on every call. The measured character advance is
 * kept until the text size changes. The text renderer starts with a 1 x 1 target and is resized to
 * the frame's target before each queue.
 */
#include "engine/render/authoring_overlay.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/gpu/render_pass.h"
#include "engine/render/solid_colour_pipeline.h"
#include "engine/text/panel_lines.h"
#include "engine/text/text_layout.h"
#include "main/base/content_error.h"

namespace {

constexpr std::array<float, 4> kPanelColour{0.02f, 0.02f, 0.04f, 0.78f};
constexpr std::array<float, 4> kErrorColour{1.0f, 0.55f, 0.5f, 1.0f};
constexpr std::array<float, 4> kHudColour{0.92f, 0.95f, 0.92f, 1.0f};
// Every kind of character an error or the HUD shows, to measure a typical advance.
constexpr std::string_view kSample = "abcdefghijklmnopqrstuvwxyz0123456789 :.,/_()ABCDEFGHIJKLMN";

// Pixel geometry of the panels for a window.
struct OverlayLayout {
    float text_px = 0.0f;  // the font's pixel scale
    float line_px = 0.0f;  // baseline to baseline
    float padding_px = 0.0f;
};

OverlayLayout overlay_layout(std::uint32_t height_px) {
    // 18 px in a 720-line window, never below 12 px where a small window would blur it away.
    const float text_px = std::max(12.0f, std::round(static_cast<float>(height_px) / 40.0f));
    return {text_px, std::round(text_px * 1.3f), std::round(text_px * 0.6f)};
}

}  // namespace

AuthoringOverlay::AuthoringOverlay(WGPUDevice device, WGPUTextureFormat format,
                                   std::vector<Font> fonts)
    : text_(device, std::move(fonts), 1, 1, format),
      panel_pipeline_(create_solid_colour_pipeline(device, format, kPanelColour,
                                                   TargetBlend::Alpha, "Overlay Panel")) {}

std::size_t AuthoringOverlay::columns_for(float width_px, float text_px) {
    if (text_px != measured_text_px_) {
        const TextBlockLayout sample = lay_out_text(text_.fonts()[0], kSample, text_px);
        char_advance_px_ = std::max(1.0f, sample.width_px / static_cast<float>(kSample.size()));
        measured_text_px_ = text_px;
    }
    // A little short of the full width: capitals and wide letters are above the average.
    return static_cast<std::size_t>(std::max(8.0f, width_px / char_advance_px_ * 0.92f));
}

void AuthoringOverlay::encode(const FrameRecording& frame, const OverlayContent& content) {
    if (content.error.empty() && content.hud.empty()) return;
    const std::uint32_t width_px = frame.target.width;
    const std::uint32_t height_px = frame.target.height;
    const OverlayLayout layout = overlay_layout(height_px);
    const auto width = static_cast<float>(width_px);
    const auto height = static_cast<float>(height_px);
    sections_.clear();
    panels_.clear();
    auto add_lines = [&](std::span<const std::string> lines, float x, float y,
                         const std::array<float, 4>& colour) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            TextSection section;
            section.text = lines[i];
            section.scale_px = layout.text_px;
            section.color = colour;
            section.x_px = x;
            // Each line sits line_px below the one before, starting at y.
            section.y_px = y + static_cast<float>(i) * layout.line_px;
            sections_.push_back(section);
        }
    };

    if (!content.error.empty()) {
        const float text_width = width - 2.0f * layout.padding_px;
        error_lines_ = fit_panel_lines(content.error, kMaxErrorLines,
                                       columns_for(text_width, layout.text_px));
        // Example at 720 px with 3 lines: 3 * 23 + 2 * 11 = 91, so top = 629. A panel taller than
        // the window is pinned at 0 and fills the window.
        const float panel_height =
            static_cast<float>(error_lines_.size()) * layout.line_px + 2.0f * layout.padding_px;
        const float top = std::max(0.0f, height - panel_height);
        panels_.push_back({0.0f, top, width, height - top});
        add_lines(error_lines_, layout.padding_px, top + layout.padding_px, kErrorColour);
    }
    if (!content.hud.empty()) {
        float widest = 0.0f;
        for (const std::string& line : content.hud) {
            widest = std::max(widest, lay_out_text(text_.fonts()[0], line, layout.text_px).width_px);
        }
        // In steps of two text heights, so the panel does not twitch as the digits change.
        const float step = 2.0f * layout.text_px;
        // Example at text 18: step 36, a widest line of 100 rounds up to 108.
        widest = std::ceil(widest / step) * step;
        const float panel_width = std::min(width, widest + 2.0f * layout.padding_px);
        const float panel_height = std::min(
            height,
            static_cast<float>(content.hud.size()) * layout.line_px + 2.0f * layout.padding_px);
        // Right-aligned, and never wider than the window.
        const float left = width - panel_width;
        panels_.push_back({left, 0.0f, panel_width, panel_height});
        add_lines(content.hud, left + layout.padding_px, layout.padding_px, kHudColour);
    }

    // Text positions are in target pixels, so the renderer is sized to this frame's target before
    // its sections are queued.
    text_.set_target_size(frame.queue, width_px, height_px);
    try {
        text_.queue(frame.device, frame.queue, sections_);
    } catch (const ContentError& error) {
        // The font misses something the message needs: the panel still shows, empty.
        spdlog::warn("Authoring overlay: {}", error.what());
        text_.queue(frame.device, frame.queue, {});
    }

    const GpuRenderPassEncoder pass =
        begin_loaded_pass(frame.encoder, frame.target.view, "Authoring Overlay Pass");
    wgpuRenderPassEncoderSetPipeline(pass.get(), panel_pipeline_.get());
    for (const Panel& panel : panels_) {
        // The full-screen triangle, cut down to the panel by the scissor.
        const auto x = static_cast<std::uint32_t>(panel.x);
        const auto y = static_cast<std::uint32_t>(panel.y);
        // Coordinates truncate. Width and height round up but are clamped to what is left of the
        // target past x and y.
        const auto w = std::min(width_px - x, static_cast<std::uint32_t>(std::ceil(panel.width)));
        const auto h = std::min(height_px - y, static_cast<std::uint32_t>(std::ceil(panel.height)));
        // A panel with nothing left inside the target is skipped rather than given an empty
        // scissor.
        if (w == 0 || h == 0) continue;
        wgpuRenderPassEncoderSetScissorRect(pass.get(), x, y, w, h);
        wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    }
    // Restored to the whole target so the text is not clipped to the last panel's rectangle.
    wgpuRenderPassEncoderSetScissorRect(pass.get(), 0, 0, width_px, height_px);
    text_.draw(pass.get());
    wgpuRenderPassEncoderEnd(pass.get());
}
