// The demo's real frames for export: a windowless device, a render kit and the scene's Show at
// the render size, and two offscreen targets, each with its own readback buffer. render() records the whole frame and the
// copy into the slot's buffer and submits without waiting; read_back() maps that buffer. So the
// GPU draws frame n + 1 while frame n is mapped, copied out and handed to the encoder.
//
// Borrows the asset store and scene (they must outlive it). A render size the GPU cannot hold is
// a RenderSizeError from the constructor, before any output file exists; any other failure of
// the set-up throws Error. A device error while frames are drawn (a validation error, a lost
// device) is thrown by the render() or read_back() after it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/gpu/gpu_handle.h"
#include "engine/gpu/render_size.h"
#include "export/frame_source.h"
#include "main/base/error.h"

class AssetStore;
class HeadlessGpu;
class MusicAnalysis;
class RenderKit;
class Renderer;
class Show;
struct SceneConfig;

// The render size asks for more than the device can hold: the request is at fault, not the
// machine. The message is the one the live demo gives.
class RenderSizeError : public Error {
public:
    using Error::Error;
};

class GpuFrameSource final : public FrameSource {
public:
    GpuFrameSource(RenderSize render_size, const AssetStore& assets, const SceneConfig& scene);
    ~GpuFrameSource() override;

    FrameFormat format() const override { return format_; }
    void render(int slot, double demo_seconds) override;
    void read_back(int slot, std::span<std::uint8_t> out) override;

    // For tests of the failure path: the device is destroyed (lost, as a driver reset would
    // lose it) once `frames` frames have been submitted.
    void lose_device_after(std::int64_t frames) { lose_device_after_ = frames; }

    HeadlessGpu& gpu() { return *gpu_; }
    Renderer& renderer();

    // The colour format of the targets (the sRGB one a window prefers, so the bytes read back
    // are what the window shows).
    static constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_BGRA8UnormSrgb;

private:
    struct Slot {
        GpuTexture target;
        GpuTextureView view;
        GpuBuffer readback;
    };

    std::unique_ptr<HeadlessGpu> gpu_;
    // For a scene that lists the "music" input: the same analysis the live demo shows.
    std::unique_ptr<MusicAnalysis> music_analysis_;
    std::unique_ptr<RenderKit> kit_;
    std::unique_ptr<Show> show_;
    FrameFormat format_;
    std::uint32_t padded_row_bytes_ = 0;
    std::array<Slot, kSlots> slots_;
    std::int64_t frames_submitted_ = 0;
    std::optional<std::int64_t> lose_device_after_;
};
