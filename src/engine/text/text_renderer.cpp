/*
 * Turns each frame's text sections into instanced glyph quads. `queue` advances the frame counter
 * and places every section: it checks the font and scale, shapes the text through the per-frame
 * layout map, splits each glyph origin into a whole pixel and a sub-pixel step, and fetches the
 * glyph's bitmap from the cache. It then drops layouts the frame did not use, brings the cache
 * texture up to date and writes the quads. `placed_` keeps raw pointers into the cache and into
 * the caller's sections, so it is read only within the same `queue` call. `draw` and
 * `draw_invisible` record commands against what those steps left behind.
 */
#include "engine/text/text_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "engine/text/glyph_rasterizer.h"
#include "engine/gpu/webgpu_string.h"
#include "main/base/content_error.h"
#include "main/base/error.h"
#include "main/base/float_bits.h"

namespace {

// Beyond this distance from the origin a float no longer resolves sub-pixel steps, and no glyph
// that far out can reach the target.
constexpr float kMaxGlyphOriginPx = 1 << 22;

// A position split into the whole pixel at or left of (above) it and the nearest sub-pixel step.
struct SplitPosition {
    std::int32_t pixel = 0;
    // Always below kSubpixelSteps, because split_position wraps a full step into the next pixel.
    std::uint32_t step = 0;
};

// floor keeps the fraction in [0, 1) for negative positions too: -2.3 gives pixel -3 and a
// fraction of 0.7, which is then rounded to the nearest of kSubpixelSteps steps.
SplitPosition split_position(float position_px) {
    float pixel = std::floor(position_px);
    auto step = static_cast<std::uint32_t>(
        std::lround((position_px - pixel) * static_cast<float>(kSubpixelSteps)));
    // A fraction close enough to 1 rounds up to the full step count; it becomes step 0 of the next
    // pixel, so steps stay in 0 to kSubpixelSteps - 1.
    if (step == kSubpixelSteps) {
        pixel += 1.0f;
        step = 0;
    }
    return {static_cast<std::int32_t>(pixel), step};
}

// This is the ceiling for the glyph cache's growth; a device that will not report its limits makes
// construction fail with Error.
std::uint32_t max_texture_side(WGPUDevice device) {
    WGPULimits limits{};
    if (wgpuDeviceGetLimits(device, &limits) != WGPUStatus_Success) {
        throw Error("Text renderer: cannot read the GPU device's limits");
    }
    return limits.maxTextureDimension2D;
}

// The buffer is written through a mapping at creation, so the constructor needs no queue; CopyDst
// lets set_target_size overwrite it later through the queue.
GpuBuffer create_projection_buffer(WGPUDevice device, std::uint32_t width_px,
                                   std::uint32_t height_px) {
    const TextProjection projection = text_projection(width_px, height_px);
    WGPUBufferDescriptor descriptor{};
    descriptor.label = wgpu_string("Text Projection");
    descriptor.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    descriptor.size = sizeof(projection);
    descriptor.mappedAtCreation = WGPU_TRUE;
    GpuBuffer buffer{wgpuDeviceCreateBuffer(device, &descriptor)};
    std::memcpy(wgpuBufferGetMappedRange(buffer.get(), 0, sizeof(projection)), &projection,
                sizeof(projection));
    wgpuBufferUnmap(buffer.get());
    return buffer;
}

GpuSampler create_glyph_sampler(WGPUDevice device) {
    // Glyph quads sit on whole pixels and are as large as their bitmaps, so every fragment
    // samples one texel at its centre: nearest filtering reproduces the bitmap exactly.
    WGPUSamplerDescriptor descriptor{};
    descriptor.label = wgpu_string("Glyph Cache Sampler");
    descriptor.magFilter = WGPUFilterMode_Nearest;
    descriptor.minFilter = WGPUFilterMode_Nearest;
    return GpuSampler{wgpuDeviceCreateSampler(device, &descriptor)};
}

}  // namespace

// XORs the text's hash with the scale's bit pattern, spread by a multiplier, plus the font index.
// Equality compares the float by value, so 0.0 and -0.0 would be equal with different hashes, and
// NaN would never match. place_section returns before layout_of for any scale that is not positive
// and finite, so neither case reaches this map.
std::size_t TextRenderer::LayoutKeyHash::operator()(const LayoutKey& key) const noexcept {
    const std::size_t h = std::hash<std::string>{}(key.text);
    return h ^ (float_bits(key.scale_px) * 0x9E3779B9u + key.font_index);
}

// Members initialise in declaration order, which puts the pipeline, projection buffer and sampler
// before the cache, so the closing sync_cache_texture can bind them. With texture_side_ still 0,
// it creates the texture and bind group at the cache's starting side; the null queue skips the
// upload.
TextRenderer::TextRenderer(WGPUDevice device, std::vector<Font> fonts, std::uint32_t width_px,
                           std::uint32_t height_px, WGPUTextureFormat target_format)
    : fonts_(std::move(fonts)),
      width_px_(width_px),
      height_px_(height_px),
      pipeline_(create_text_pipeline(device, target_format)),
      projection_buffer_(create_projection_buffer(device, width_px, height_px)),
      sampler_(create_glyph_sampler(device)),
      glyph_cache_(kInitialGlyphCacheSidePx, max_texture_side(device)) {
    // The texture starts zeroed, like the cache image, so nothing needs uploading yet.
    sync_cache_texture(device, nullptr);
}

// The key copies the text because the section's string view lives only for one queue call. A hit
// or a new entry is stamped with the current frame, which is what keeps it alive through queue's
// pruning. The returned reference stays valid while place_section iterates, since nothing erases
// from layouts_ until queue prunes after all sections are placed.
const TextBlockLayout& TextRenderer::layout_of(const TextSection& section) {
    LayoutKey key{section.font_index, section.scale_px, std::string(section.text)};
    auto found = layouts_.find(key);
    if (found == layouts_.end()) {
        TextBlockLayout layout =
            lay_out_text(fonts_[section.font_index], section.text, section.scale_px);
        found = layouts_.emplace(std::move(key), CachedLayout{std::move(layout), 0}).first;
    }
    found->second.last_used_frame = frame_;
    return found->second.layout;
}

// Checks run from fatal to silent: an unknown font index throws, and a scale that is zero,
// negative, NaN or infinite draws nothing.
void TextRenderer::place_section(const TextSection& section) {
    if (section.font_index >= fonts_.size()) {
        throw ContentError(
            fmt::format("Text renderer: a text section names font {}, but there are {} fonts",
                        section.font_index, fonts_.size()));
    }
    if (!(section.scale_px > 0.0f) || !std::isfinite(section.scale_px)) return;
    const Font& font = fonts_[section.font_index];
    const double em_px = double{font.px_per_unit(section.scale_px)} * font.metrics().units_per_em;
    // The negated less-than makes a NaN em fail too. The bound keeps the rounded 64ths within
    // int32: an em of 48 px gives 3072, while anything from 2^24 px up throws.
    if (!(em_px * 64.0 < double{1 << 30})) {
        throw ContentError(
            fmt::format("Text renderer: a pixel scale of {} is too large", section.scale_px));
    }
    const auto em_size_64ths = static_cast<std::int32_t>(std::lround(em_px * 64.0));
    // A tiny positive scale can round to 0 64ths (an em under 1/128 px) and is skipped like a zero
    // scale.
    if (em_size_64ths <= 0) return;

    for (const PositionedGlyph& positioned : layout_of(section).glyphs) {
        const float x = section.x_px + positioned.x_px;
        const float y = section.y_px + positioned.baseline_px;
        // The negated form skips NaN coordinates too; glyphs beyond 2^22 px from the origin on
        // either axis are dropped without error.
        if (!(std::fabs(x) < kMaxGlyphOriginPx && std::fabs(y) < kMaxGlyphOriginPx)) continue;
        const SplitPosition split_x = split_position(x);
        const SplitPosition split_y = split_position(y);
        // The sub-pixel steps are part of the key and the whole pixel is not. One bitmap therefore
        // serves the glyph at every whole-pixel position with the same fraction, while different
        // fractions get separate entries.
        const GlyphKey key{static_cast<std::uint32_t>(section.font_index), positioned.glyph_id,
                           em_size_64ths, split_x.step, split_y.step};
        const GlyphLookup lookup = glyph_cache_.find_or_add(fonts_, key);
        // A null glyph means the cache could not supply it, and lookup.error says why. The throw
        // leaves placed_ half filled and the layouts unpruned; the next queue starts over by
        // clearing placed_.
        if (lookup.glyph == nullptr) {
            throw ContentError("Text renderer cannot prepare the frame's text: " + lookup.error);
        }
        // A glyph with an empty bitmap (zero width) gets no quad; the following glyphs take their
        // positions from the layout, so skipping it shifts nothing.
        if (lookup.glyph->rect.width == 0) continue;
        // upload_instances reads both pointers later in the same queue call, so the caller's
        // sections must still be alive then.
        placed_.push_back(PlacedGlyph{lookup.glyph, split_x.pixel, split_y.pixel, &section});
    }
}

// The order matters. The frame counter rises before placing so layout_of stamps the new frame.
// Pruning follows placing so only this frame's layouts survive. The texture sync precedes the
// instance upload because texture coordinates are divided by texture_side_, which the sync updates
// when the cache grew during placing.
void TextRenderer::queue(WGPUDevice device, WGPUQueue queue,
                         std::span<const TextSection> sections) {
    ++frame_;
    placed_.clear();
    for (const TextSection& section : sections) place_section(section);
    std::erase_if(layouts_, [&](const auto& entry) {
        return entry.second.last_used_frame != frame_;
    });
    sync_cache_texture(device, queue);
    upload_instances(device, queue);
}

void TextRenderer::set_target_size(WGPUQueue queue, std::uint32_t width_px,
                                   std::uint32_t height_px) {
    // An unchanged size writes nothing; the stored size is also the area draw_invisible covers.
    if (width_px == width_px_ && height_px == height_px_) return;
    width_px_ = width_px;
    height_px_ = height_px;
    const TextProjection projection = text_projection(width_px, height_px);
    wgpuQueueWriteBuffer(queue, projection_buffer_.get(), 0, &projection, sizeof(projection));
}

// The dirty box is taken before the size check, so it is consumed even when a new texture replaces
// it with the whole image. A new texture needs a new view, and the bind group refers to that view,
// so all three are rebuilt together.
void TextRenderer::sync_cache_texture(WGPUDevice device, WGPUQueue queue) {
    const std::uint32_t side = glyph_cache_.side_px();
    std::optional<AtlasRect> dirty = glyph_cache_.take_dirty();
    if (side != texture_side_) {
        WGPUTextureDescriptor descriptor{};
        descriptor.label = wgpu_string("Glyph Cache");
        descriptor.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
        descriptor.dimension = WGPUTextureDimension_2D;
        descriptor.size = WGPUExtent3D{side, side, 1};
        descriptor.format = WGPUTextureFormat_R8Unorm;
        cache_texture_.reset(wgpuDeviceCreateTexture(device, &descriptor));
        cache_view_.reset(wgpuTextureCreateView(cache_texture_.get(), nullptr));
        texture_side_ = side;
        // A grown texture starts empty: everything the cache holds goes up again.
        dirty = AtlasRect{0, 0, side, side};

        WGPUBindGroupEntry entries[3]{};
        entries[0].binding = 0;
        entries[0].buffer = projection_buffer_.get();
        entries[1].binding = 1;
        entries[1].sampler = sampler_.get();
        entries[2].binding = 2;
        entries[2].textureView = cache_view_.get();
        WGPUBindGroupDescriptor bind_group_descriptor{};
        bind_group_descriptor.label = wgpu_string("Text BG");
        bind_group_descriptor.layout = pipeline_.bind_group_layout.get();
        bind_group_descriptor.entryCount = 3;
        bind_group_descriptor.entries = entries;
        bind_group_.reset(wgpuDeviceCreateBindGroup(device, &bind_group_descriptor));
    }
    // With no queue (the constructor), nothing is uploaded, and the dirty box taken above is
    // dropped.
    if (!dirty || queue == nullptr) return;

    // Straight from the cache image: rows of the dirty box, `side` bytes apart.
    const std::span<const std::uint8_t> image = glyph_cache_.image();
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = cache_texture_.get();
    destination.origin = WGPUOrigin3D{dirty->x, dirty->y, 0};
    WGPUTexelCopyBufferLayout layout{};
    layout.bytesPerRow = side;
    layout.rowsPerImage = dirty->height;
    // The copy starts at the dirty box's first texel in the cache image and ends at its last
    // texel, not at the end of its last row. With side 256 and a 5 x 3 box at x 10, y 20, first is
    // 20 * 256 + 10 = 5130 and bytes is 2 * 256 + 5 = 517.
    const std::size_t first = std::size_t{dirty->y} * side + dirty->x;
    const std::size_t bytes = std::size_t{dirty->height - 1} * side + dirty->width;
    const WGPUExtent3D size{dirty->width, dirty->height, 1};
    wgpuQueueWriteTexture(queue, &destination, image.data() + first, bytes, &layout, &size);
}

// Each quad is the glyph's bitmap rectangle moved by its offset from the origin pixel. Its texture
// coordinates are fractions of the current texture side: a bitmap at x 64, 16 wide, in a 256
// texture spans u 0.25 to 0.3125.
void TextRenderer::upload_instances(WGPUDevice device, WGPUQueue queue) {
    instances_.clear();
    const float side = static_cast<float>(texture_side_);
    for (const PlacedGlyph& placed : placed_) {
        const AtlasRect& rect = placed.glyph->rect;
        const float left = static_cast<float>(placed.x_px + placed.glyph->left);
        const float top = static_cast<float>(placed.y_px + placed.glyph->top);
        GlyphInstance instance;
        instance.rect_px = {left, top, left + static_cast<float>(rect.width),
                            top + static_cast<float>(rect.height)};
        instance.uv = {static_cast<float>(rect.x) / side, static_cast<float>(rect.y) / side,
                       static_cast<float>(rect.x + rect.width) / side,
                       static_cast<float>(rect.y + rect.height) / side};
        instance.color = placed.section->color;
        instance.depth = placed.section->depth;
        instances_.push_back(instance);
    }
    instance_count_ = static_cast<std::uint32_t>(instances_.size());
    // With no glyphs the buffer is left as it was; draw checks the same count and records nothing.
    if (instance_count_ == 0) return;

    // The buffer only grows, and its old contents are not kept, since the whole instance list is
    // rewritten below. For example, 300 glyphs give a capacity of 512 and a buffer of 512 * 64 =
    // 32768 bytes.
    if (instance_count_ > instance_capacity_) {
        // The next power of two from 256 up (std::bit_ceil, which the browser build's library
        // lacks), so a growing text reallocates rarely.
        std::uint64_t capacity = 256;
        while (capacity < instance_count_) capacity *= 2;
        instance_capacity_ = capacity;
        WGPUBufferDescriptor descriptor{};
        descriptor.label = wgpu_string("Text Glyph Instances");
        descriptor.usage = WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst;
        descriptor.size = instance_capacity_ * sizeof(GlyphInstance);
        instance_buffer_.reset(wgpuDeviceCreateBuffer(device, &descriptor));
    }
    wgpuQueueWriteBuffer(queue, instance_buffer_.get(), 0, instances_.data(),
                         instances_.size() * sizeof(GlyphInstance));
}

// Four vertices per instance form each quad as a triangle strip. Only the used part of the
// instance buffer is bound, so leftover capacity is never read.
void TextRenderer::draw(WGPURenderPassEncoder pass) const {
    if (instance_count_ == 0) return;
    wgpuRenderPassEncoderSetPipeline(pass, pipeline_.pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group_.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, instance_buffer_.get(), 0,
                                         std::uint64_t{instance_count_} * sizeof(GlyphInstance));
    wgpuRenderPassEncoderDraw(pass, 4, instance_count_, 0, 0);
}

// The quad spans the whole target with uv 0 to 1. bind_group_ exists from the constructor on, and
// the buffer is filled through a mapping at creation, so this works before any queue call and
// needs no queue.
void TextRenderer::draw_invisible(WGPUDevice device, WGPURenderPassEncoder pass) const {
    GlyphInstance instance;
    instance.rect_px = {0.0f, 0.0f, static_cast<float>(width_px_), static_cast<float>(height_px_)};
    instance.uv = {0.0f, 0.0f, 1.0f, 1.0f};
    instance.color = {0.0f, 0.0f, 0.0f, 0.0f};  // alpha 0: blending keeps the target's colour
    WGPUBufferDescriptor descriptor{};
    descriptor.label = wgpu_string("Text Warm-up Instance");
    descriptor.usage = WGPUBufferUsage_Vertex;
    descriptor.size = sizeof(GlyphInstance);
    descriptor.mappedAtCreation = WGPU_TRUE;
    // The recorded draw holds its own reference, so the buffer may be released on return.
    const GpuBuffer buffer{wgpuDeviceCreateBuffer(device, &descriptor)};
    std::memcpy(wgpuBufferGetMappedRange(buffer.get(), 0, sizeof(instance)), &instance,
                sizeof(instance));
    wgpuBufferUnmap(buffer.get());
    wgpuRenderPassEncoderSetPipeline(pass, pipeline_.pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group_.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, buffer.get(), 0, sizeof(GlyphInstance));
    wgpuRenderPassEncoderDraw(pass, 4, 1, 0, 0);
}
