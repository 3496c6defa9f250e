// `--contact-sheet <file.png>`: one still from the middle of every phase, each labelled with the
// phase's name (its number when it has none) and its time, in a grid, written as one PNG. A quick
// look at the whole demo without watching it. Tiles are frames at the render size, drawn by the
// same renderer as the export on a windowless device, labels by the demo's own text renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gpu/render_size.h"

class AssetStore;
class HeadlessGpu;
class Renderer;
struct SceneConfig;

struct ContactSheetTile {
    std::string label;
    double seconds = 0.0;  // the demo time of the still
};

// One tile per phase, in file order, at the middle of the phase.
std::vector<ContactSheetTile> contact_sheet_tiles(const SceneConfig& scene);

// Where the tiles go: as near square a grid as the count allows (more columns than rows when it
// is not square), filled row by row, with a gap between and around the tiles.
struct ContactSheetLayout {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t gap = 0;

    std::uint32_t width() const { return columns * tile_width + (columns + 1) * gap; }
    std::uint32_t height() const { return rows * tile_height + (rows + 1) * gap; }
    std::uint32_t tile_x(std::size_t tile) const;  // the tile's left column in the sheet
    std::uint32_t tile_y(std::size_t tile) const;  // its top row
};

ContactSheetLayout contact_sheet_layout(std::size_t tiles, std::uint32_t tile_width,
                                        std::uint32_t tile_height);

struct ContactSheetImage {
    ContactSheetLayout layout;
    std::vector<std::uint8_t> rgba;  // layout.width() x layout.height(), rows top to bottom
};

// Draws every tile with `renderer` (whose colour format must be an 8-bit BGRA one) on `gpu`.
ContactSheetImage render_contact_sheet(HeadlessGpu& gpu, Renderer& renderer,
                                       const std::vector<ContactSheetTile>& tiles);

// The whole command for the shipped demo; returns the exit status: 0, or 1 when the file cannot
// be written (nothing is left under its name). A scene without phases is a clear error (1). A
// render size the GPU cannot hold is a RenderSizeError, thrown before anything is written.
int write_contact_sheet(const std::filesystem::path& target, RenderSize render_size,
                        const AssetStore& assets);
