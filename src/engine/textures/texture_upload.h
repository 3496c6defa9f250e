// Creates the GPU textures of the images from their finished mip chains and returns their default
// views.
//
// Each texture: label = the image's file name, 2D, width x height x 1, "rgba8unorm" (the bytes
// are sampled as stored, no sRGB decoding), one level per chain entry, sample count 1, usage
// texture binding and copy destination, no view formats. The texture owner is dropped on return:
// the view keeps the texture alive.
//
// The texels travel through two staging buffers of a few MiB that take turns: while the GPU
// copies one into the textures, the other is filled. A queue write per level would instead get
// fresh staging memory for every byte uploaded, which Dawn zeroes and the kernel maps in page by
// page; with lavapipe that cost as much as the copies themselves. Each level goes up with one
// copy (Dawn would zero a level before a partial copy), so a staging buffer grows to the largest
// level it meets. Rows are padded to 256 bytes there, as buffer-to-texture copies require.
//
// Calling thread only (it issues GPU calls and waits for the staging buffers to be free).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/textures/rgba_image.h"

class TextureUploader {
public:
    // A staging buffer holds this much by default, more when one level of an image needs it.
    static constexpr std::uint64_t kStagingBytes = std::uint64_t{4} << 20;

    // `staging_bytes`: the size of each staging buffer (tests make it small).
    TextureUploader(WGPUDevice device, WGPUQueue queue, std::uint64_t staging_bytes = kStagingBytes);
    ~TextureUploader();

    TextureUploader(const TextureUploader&) = delete;
    TextureUploader& operator=(const TextureUploader&) = delete;

    // `levels` must be a complete chain (level 0 first, each level half the previous, down to
    // 1 x 1). Every copy is submitted before it returns.
    GpuTextureView upload(std::string_view label, const std::vector<RgbaImage>& levels);

private:
    struct Staging {
        GpuBuffer buffer;
        std::uint64_t size = 0;
        std::uint8_t* mapped = nullptr;  // null while the GPU may read it
    };

    // Makes the current staging buffer writable and at least `level_bytes` large.
    void prepare_current(std::uint64_t level_bytes);
    // Submits the copies recorded from the current staging buffer and turns to the other one.
    void submit_current();

    WGPUDevice device_;
    WGPUQueue queue_;
    std::uint64_t staging_bytes_;
    GpuInstance instance_;  // for waiting on the staging buffers' mapping
    Staging staging_[2];
    int current_ = 0;
    std::uint64_t used_ = 0;  // bytes of the current staging buffer holding recorded copies
    GpuCommandEncoder encoder_;
};

// A single texture: the same as one TextureUploader's upload.
GpuTextureView upload_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                              const std::vector<RgbaImage>& levels);
