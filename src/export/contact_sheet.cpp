/*
 * Renders one tile per scene phase at the phase's midpoint, labels each tile with the phase's name
 * and time, and lays the tiles out as a near-square grid in one PNG. contact_sheet_tiles() picks
 * the times, contact_sheet_layout() sets the grid and gaps, and render_contact_sheet() draws each
 * tile into one reused GPU texture, reads it back and copies it into the sheet as opaque RGBA.
 * write_contact_sheet() ties these together, encodes the PNG in memory with stb and writes it
 * whole under an interrupt guard, returning 0 on success and 1 after printing an error.
 */
#include "export/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <fmt/format.h>
#include <stb_image_write.h>

#include "engine/gpu/headless_gpu.h"
#include "engine/gpu/render_pass.h"
#include "engine/render/renderer.h"
#include "export/frame_sink.h"
#include "export/gpu_frame_source.h"
#include "export/interrupt_guard.h"
#include "export/whole_file.h"
#include "main/base/console.h"
#include "main/base/utf8_path.h"
#include "main/scene/scene.h"

namespace {

// The sheet's background, between the tiles: dark grey, so a black tile still shows its edges.
constexpr std::uint8_t kBackground = 40;

// stb write callback: each call appends one chunk of PNG bytes to the vector passed as context.
void append_bytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The label over the top-left corner of a tile, with a shadow so it reads on light and dark
// frames alike.
void draw_label(HeadlessGpu& gpu, Renderer& renderer, WGPUTextureView target,
                const std::string& label) {
    // E.g. at height 720: scale is 80 px and the shadow offset is round(5.71) = 6, so the text
    // sits at (32, 20) and its shadow at (38, 26).
    const float scale = std::max(8.0f, static_cast<float>(renderer.size().height()) / 9.0f);
    const float shadow_offset = std::max(1.0f, std::round(scale / 14.0f));
    TextSection shadow;
    shadow.text = label;
    shadow.scale_px = scale;
    shadow.color = {0.0f, 0.0f, 0.0f, 0.85f};
    shadow.x_px = std::round(scale * 0.4f) + shadow_offset;
    shadow.y_px = std::round(scale * 0.25f) + shadow_offset;
    TextSection text = shadow;
    text.color = {1.0f, 1.0f, 1.0f, 1.0f};
    text.x_px -= shadow_offset;
    text.y_px -= shadow_offset;
    // The shadow comes first, so the white text is drawn over it.
    const TextSection sections[] = {shadow, text};
    renderer.text_renderer().queue(gpu.device(), gpu.queue(), sections);

    GpuCommandEncoder encoder = gpu.create_encoder("Contact Sheet Label Encoder");
    // Drawn into the same view the tile's frame was just rendered to.
    GpuRenderPassEncoder pass =
        begin_loaded_pass(encoder.get(), target, "Contact Sheet Label Pass");
    renderer.text_renderer().draw(pass.get());
    wgpuRenderPassEncoderEnd(pass.get());
    gpu.submit(std::move(encoder));
}

}  // namespace

std::vector<ContactSheetTile> contact_sheet_tiles(const SceneConfig& scene) {
    std::vector<ContactSheetTile> tiles;
    tiles.reserve(scene.phases.size());
    for (std::size_t i = 0; i < scene.phases.size(); ++i) {
        const PhaseDef& phase = scene.phases[i];
        // The midpoint, computed in double: e.g. start 10 and duration 5 give 12.5 s, and for an
        // unnamed second phase the label "Phase 2  12.5 s".
        const double seconds =
            static_cast<double>(phase.start) + static_cast<double>(phase.duration) / 2.0;
        const std::string name = phase.name.empty() ? fmt::format("Phase {}", i + 1) : phase.name;
        tiles.push_back({fmt::format("{}  {:.1f} s", name, seconds), seconds});
    }
    return tiles;
}

std::uint32_t ContactSheetLayout::tile_x(std::size_t tile) const {
    // Tiles fill rows left to right: with 3 columns, tile 4 is in column 1, row 1, at x = gap +
    // (tile_width + gap).
    const auto column = static_cast<std::uint32_t>(tile % columns);
    return gap + column * (tile_width + gap);
}

std::uint32_t ContactSheetLayout::tile_y(std::size_t tile) const {
    const auto row = static_cast<std::uint32_t>(tile / columns);
    return gap + row * (tile_height + gap);
}

ContactSheetLayout contact_sheet_layout(std::size_t tiles, std::uint32_t tile_width,
                                        std::uint32_t tile_height) {
    ContactSheetLayout layout;
    layout.tile_width = tile_width;
    layout.tile_height = tile_height;
    // The gap is a 32nd of the tile height, but at least 2 px: a height of 720 gives 22, and 40
    // gives 2.
    layout.gap = std::max(2u, tile_height / 32);
    // Zero tiles still yields a one-tile grid, so the row division below never sees zero columns.
    const std::size_t count = std::max<std::size_t>(tiles, 1);
    // Columns are the ceiling of the square root: 5 tiles give 3 columns and 2 rows, and 9 give 3
    // by 3.
    auto columns = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    layout.columns = std::max(columns, 1u);
    layout.rows = static_cast<std::uint32_t>((count + layout.columns - 1) / layout.columns);
    return layout;
}

ContactSheetImage render_contact_sheet(HeadlessGpu& gpu, Renderer& renderer,
                                       const std::vector<ContactSheetTile>& tiles) {
    const std::uint32_t w = renderer.size().width();
    const std::uint32_t h = renderer.size().height();
    ContactSheetImage sheet;
    sheet.layout = contact_sheet_layout(tiles.size(), w, h);
    const std::size_t sheet_row_bytes = std::size_t{sheet.layout.width()} * 4;
    // Every byte starts as the grey background, then each fourth byte from index 3 (alpha) is made
    // opaque.
    sheet.rgba.assign(sheet_row_bytes * sheet.layout.height(), kBackground);
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;

    // One target texture and view, at the renderer's size and format, are reused for every tile.
    const GpuTexture target = gpu.create_texture(w, h, renderer.format(),
                                                 HeadlessGpu::kTargetUsage, "Contact Sheet Tile");
    const GpuTextureView view{wgpuTextureCreateView(target.get(), nullptr)};
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        GpuCommandEncoder encoder = gpu.create_encoder("Contact Sheet Frame Encoder");
        renderer.encode_frame(encoder.get(), static_cast<float>(tiles[t].seconds),
                              {view.get(), w, h});
        // Submitted before the label is queued: the label's glyph quads replace the overlays'
        // in the text renderer's buffer, and queue writes land before later submissions only.
        gpu.submit(std::move(encoder));
        draw_label(gpu, renderer, view.get(), tiles[t].label);

        // The readback is indexed as tightly packed BGRA rows of w * 4 bytes.
        const std::vector<std::uint8_t> bgra = gpu.read_texture(target.get());
        const std::uint32_t x0 = sheet.layout.tile_x(t);
        const std::uint32_t y0 = sheet.layout.tile_y(t);
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::uint8_t* from = bgra.data() + std::size_t{y} * w * 4;
            std::uint8_t* to = sheet.rgba.data() + (std::size_t{y0} + y) * sheet_row_bytes +
                               std::size_t{x0} * 4;
            for (std::uint32_t x = 0; x < w; ++x) {
                // Swaps blue and red into RGBA order and forces alpha to opaque.
                to[x * 4 + 0] = from[x * 4 + 2];
                to[x * 4 + 1] = from[x * 4 + 1];
                to[x * 4 + 2] = from[x * 4 + 0];
                to[x * 4 + 3] = 255;
            }
        }
    }
    return sheet;
}

int write_contact_sheet(const std::filesystem::path& target, RenderSize render_size,
                        const AssetStore& assets) {
    const SceneConfig scene = load_scene(assets);
    const std::vector<ContactSheetTile> tiles = contact_sheet_tiles(scene);
    // A scene without phases ends with exit code 1 before any GPU work.
    if (tiles.empty()) {
        std::fputs("Error: the scene has no phase to show on a contact sheet.\n", stderr);
        return 1;
    }
    // The source's device and renderer at the render size; an impossible size ends here.
    GpuFrameSource source(render_size, assets, scene);
    const ContactSheetImage sheet = render_contact_sheet(source.gpu(), source.renderer(), tiles);
    std::vector<std::uint8_t> png;
    // Sheet rows are tightly packed, at four bytes per pixel.
    const int row_bytes = static_cast<int>(sheet.layout.width()) * 4;
    // stb returns 0 when encoding fails; the PNG bytes collect in `png` through append_bytes.
    if (stbi_write_png_to_func(&append_bytes, &png, static_cast<int>(sheet.layout.width()),
                               static_cast<int>(sheet.layout.height()), 4, sheet.rgba.data(),
                               row_bytes) == 0) {
        std::fputs("Error: compressing the contact sheet as PNG failed.\n", stderr);
        return 1;
    }
    try {
        // A signal while the ".part" exists waits for the few milliseconds of the write, which
        // then ends whole; one during the drawing before it ends the program as usual, since
        // nothing is on disk yet.
        InterruptGuard interrupt;
        interrupt.open_output([&] {
            write_whole_file(target, png);
            return InterruptGuard::Remover();  // the file is whole once it has a name
        });
    } catch (const std::exception& e) {
        print_line(fmt::format("Error: {}", e.what()), stderr);
        return 1;
    }
    // Reached only after the file has been written.
    print_line(fmt::format("Wrote a contact sheet of {} phases ({}x{}) to '{}'", tiles.size(),
                           sheet.layout.width(), sheet.layout.height(), utf8_from_path(target)),
               stdout);
    return 0;
}
