/*
 * Turns the scene's text overlays into text sections for time t. Overlays outside their window are
 * skipped. The rest get a faded opacity and a size scaled from a 1080-line picture, and each adds
 * a black shadow section and a coloured text section. draw_text_overlays queues those sections and
 * records a pass that draws them. prepare_overlays queues each overlay alone at its start time.
 */
#include "engine/text/text_overlays.h"

#include "engine/gpu/render_pass.h"

namespace {

constexpr float kReferenceLines = 1080.0f;
constexpr float kShadowOffsetPx = 1.5f;
constexpr float kShadowOpacity = 0.7f;
constexpr std::size_t kOverlayFont = 0;

// The overlay's opacity at t (inside its window): the fade-in wins while it lasts, then the
// fade-out. A fade of zero or negative length never applies, so nothing divides by it.
float faded_opacity(const TextOverlayDef& overlay, float t) {
    const float since_start = t - overlay.start;
    const float opacity = overlay.color[3];
    // Fade-in example: fade_in 2, since_start 0.5 and colour alpha 0.8 give 0.8 * 0.25 = 0.2.
    if (overlay.fade_in > 0.0f && overlay.fade_in > since_start) {
        return opacity * (since_start / overlay.fade_in);
    }
    const float window = overlay.end - overlay.start;
    // The fade-out counts back from the window's end: a window of 10, fade_out 2 and since_start 9
    // give the opacity times 0.5.
    if (overlay.fade_out > 0.0f && since_start > window - overlay.fade_out) {
        return opacity * ((window - since_start) / overlay.fade_out);
    }
    return opacity;
}

}  // namespace

std::vector<TextSection> build_overlay_sections(std::span<const TextOverlayDef> overlays,
                                                std::uint32_t render_width,
                                                std::uint32_t render_height, float t) {
    std::vector<TextSection> sections;
    const float width = static_cast<float>(render_width);
    const float height = static_cast<float>(render_height);
    // On a 720-line target k is 2/3, so an overlay of size 48 is drawn at 32 px.
    const float k = height / kReferenceLines;
    for (const TextOverlayDef& overlay : overlays) {
        if (t < overlay.start || t > overlay.end) continue;
        const float a = faded_opacity(overlay, t);
        const float s = overlay.size * k;

        TextSection shadow;
        shadow.text = overlay.text;
        shadow.scale_px = s;
        shadow.font_index = kOverlayFont;
        shadow.color = {0.0f, 0.0f, 0.0f, a * kShadowOpacity};
        shadow.depth = 0.0f;
        shadow.x_px = width * overlay.x + kShadowOffsetPx;
        shadow.y_px = height * overlay.y + kShadowOffsetPx;
        sections.push_back(shadow);

        // The text keeps the shadow's string, scale, font and depth and changes only colour and
        // position, so the shadow lies just under it.
        TextSection text = shadow;
        text.color = {overlay.color[0], overlay.color[1], overlay.color[2], a};
        text.x_px = width * overlay.x;
        text.y_px = height * overlay.y;
        sections.push_back(text);
    }
    return sections;
}

void draw_text_overlays(TextRenderer& text_renderer, std::span<const TextOverlayDef> overlays,
                        const FrameRecording& frame, float t) {
    const std::vector<TextSection> sections =
        build_overlay_sections(overlays, frame.target.width, frame.target.height, t);
    // Returning here skips both the queue call and the pass, so a frame with no visible overlay
    // records nothing.
    if (sections.empty()) return;
    text_renderer.queue(frame.device, frame.queue, sections);

    GpuRenderPassEncoder pass = begin_loaded_pass(frame.encoder, frame.target.view, "Text Pass");
    text_renderer.draw(pass.get());
    wgpuRenderPassEncoderEnd(pass.get());
}

void prepare_overlays(TextRenderer& text_renderer, std::span<const TextOverlayDef> overlays,
                      WGPUDevice device, WGPUQueue queue, RenderSize render_size) {
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        // Passing the overlay's own start time places t inside any window whose end is at or after
        // its start. A fade-in makes the opacity zero there, which changes only the colour.
        const std::vector<TextSection> sections =
            build_overlay_sections(overlays.subspan(i, 1), render_size.width(),
                                   render_size.height(), overlays[i].start);
        if (!sections.empty()) text_renderer.queue(device, queue, sections);
    }
}
