// A frame source that draws on the CPU from the demo time alone, standing in for the renderer in
// export tests and benchmarks: a grid of 8x8 blocks, each a colour hashed from the time (to the
// microsecond) and its place, so neighbouring frames look nothing alike and a frame shown at the
// wrong time is caught. Colours stay inside 32..223, clear of the clipping of limited-range YUV.
//
// With `work_per_pixel` above 0 it draws a smooth moving plasma instead, spending that many
// rounds of trigonometry per pixel, for benchmarks: a picture that moves like a demo's and costs
// CPU time the way a fragment shader on lavapipe does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "export/frame_source.h"

std::vector<std::uint8_t> draw_synthetic_frame(FrameFormat format, double demo_seconds,
                                               int work_per_pixel = 0);

class SyntheticFrameSource final : public FrameSource {
public:
    explicit SyntheticFrameSource(FrameFormat format, int work_per_pixel = 0);

    FrameFormat format() const override { return format_; }
    void render(int slot, double demo_seconds) override;
    void read_back(int slot, std::span<std::uint8_t> out) override;

    // Called at the start of every render, with the time asked for.
    std::function<void(double)> on_render;
    int renders = 0;

private:
    FrameFormat format_;
    int work_per_pixel_;
    std::array<std::vector<std::uint8_t>, kSlots> slots_;
};
