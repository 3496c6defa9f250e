// Where exported frames come from: something that draws the frame for a demo time into one of a
// few slots and later copies a slot's pixels out. Two slots let the export ask for frame n + 1
// before it reads frame n back, so a GPU source keeps drawing while the previous frame travels
// to the CPU and on to the encoder.
//
// The export calls every member from one thread (the one that created the source), in the order
// render(slot a) ... read_back(slot a), never reading a slot it has not rendered into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum class PixelOrder { rgba, bgra };  // byte order of one 8-bit pixel in memory

struct FrameFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelOrder order = PixelOrder::rgba;

    std::size_t row_bytes() const { return std::size_t{width} * 4; }
    std::size_t frame_bytes() const { return row_bytes() * height; }
};

class FrameSource {
public:
    static constexpr int kSlots = 2;

    virtual ~FrameSource() = default;

    virtual FrameFormat format() const = 0;

    // Starts drawing the frame for `demo_seconds` into `slot` (0 or 1). May return before the
    // drawing is done.
    virtual void render(int slot, double demo_seconds) = 0;

    // Waits for the slot's frame and copies it to `out` (format().frame_bytes() bytes): rows top
    // to bottom, tightly packed, 4 bytes per pixel in format().order, colour values as the
    // window would show them (sRGB-encoded).
    virtual void read_back(int slot, std::span<std::uint8_t> out) = 0;
};
