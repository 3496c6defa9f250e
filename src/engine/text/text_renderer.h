// TextRenderer: draws text sections into a colour target of a fixed size with the GPU.
//
// Each frame the owner calls `queue` with all of the frame's sections, then `draw` inside an
// open render pass on that target. `queue` lays the texts out (HarfBuzz), rasterises the glyphs
// the cache does not hold yet (FreeType) and uploads the new cache texels and the frame's glyph
// quads through the queue, so they are in place before the frame's commands run. `draw` records
// one instanced draw for every queued glyph, in section order (later sections over earlier ones),
// with standard alpha blending; it records nothing when no glyph is queued.
//
// Glyphs stay in the cache across frames, keyed by font, glyph, size and sub-pixel position.
// The cache texture starts at 256 x 256 and doubles its side when glyphs do not fit, keeping
// what it holds. A frame whose glyphs would need more than the device's largest 2D texture, a
// glyph FreeType cannot rasterise, a section naming a font that does not exist or a size too
// large to rasterise throws ContentError from `queue` (these come from the scene and the font
// files); the renderer stays usable for the next frame.
//
// Owns its fonts and every GPU object it creates (labelled "Text ..."/"Glyph Cache ...").
// The device passed to `queue` must be the one it was created with. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/text/font.h"
#include "engine/text/glyph_cache.h"
#include "engine/text/text_layout.h"
#include "engine/text/text_pipeline.h"
#include "engine/text/text_section.h"

class TextRenderer {
public:
    static constexpr std::uint32_t kInitialGlyphCacheSidePx = 256;

    TextRenderer(WGPUDevice device, std::vector<Font> fonts, std::uint32_t width_px,
                 std::uint32_t height_px, WGPUTextureFormat target_format);

    void queue(WGPUDevice device, WGPUQueue queue, std::span<const TextSection> sections);
    // Follows a target whose size changes (a window): later draws map pixels to the new size.
    // Written through the queue, so it takes effect with the next submitted commands.
    void set_target_size(WGPUQueue queue, std::uint32_t width_px, std::uint32_t height_px);
    void draw(WGPURenderPassEncoder pass) const;

    // One draw with the text pipeline and its real bindings that leaves every pixel as it was (a
    // fully transparent quad over the whole target), so a driver that compiles at the first draw
    // does so during set-up rather than in the first frame with text. Uses a vertex buffer of
    // its own: what `queue` prepared is untouched.
    void draw_invisible(WGPUDevice device, WGPURenderPassEncoder pass) const;

    std::span<const Font> fonts() const { return fonts_; }
    // For diagnostics and tests: the glyph cache texture's side and the glyphs it holds, and
    // how many glyph quads the last `queue` prepared.
    std::uint32_t glyph_cache_side_px() const { return texture_side_; }
    std::size_t cached_glyph_count() const { return glyph_cache_.glyph_count(); }
    std::uint32_t queued_glyph_count() const { return instance_count_; }

private:
    struct LayoutKey {
        std::size_t font_index = 0;
        float scale_px = 0.0f;
        std::string text;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
    };
    struct LayoutKeyHash {
        std::size_t operator()(const LayoutKey& key) const noexcept;
    };
    struct CachedLayout {
        TextBlockLayout layout;
        std::uint64_t last_used_frame = 0;
    };
    struct PlacedGlyph {
        const CachedGlyph* glyph = nullptr;
        std::int32_t x_px = 0;  // the glyph's origin pixel
        std::int32_t y_px = 0;
        const TextSection* section = nullptr;
    };

    const TextBlockLayout& layout_of(const TextSection& section);
    void place_section(const TextSection& section);
    void sync_cache_texture(WGPUDevice device, WGPUQueue queue);
    void upload_instances(WGPUDevice device, WGPUQueue queue);

    std::vector<Font> fonts_;
    std::uint32_t width_px_;
    std::uint32_t height_px_;
    TextPipeline pipeline_;
    GpuBuffer projection_buffer_;
    GpuSampler sampler_;
    GlyphCache glyph_cache_;
    GpuTexture cache_texture_;
    GpuTextureView cache_view_;
    std::uint32_t texture_side_ = 0;
    GpuBindGroup bind_group_;
    GpuBuffer instance_buffer_;
    std::uint64_t instance_capacity_ = 0;
    std::uint32_t instance_count_ = 0;

    // Per-frame scratch, kept to reuse its memory.
    std::vector<PlacedGlyph> placed_;
    std::vector<GlyphInstance> instances_;
    // Shaped texts of the previous frame: overlays stay on screen for many frames, and the
    // shadow and the text of one overlay share a layout. Entries unused in a frame are dropped.
    std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash> layouts_;
    std::uint64_t frame_ = 0;
};
