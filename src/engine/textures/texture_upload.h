// Creates the GPU textures of the images from their finished mip chains and returns their default
// views.
//
// Each texture: label = the image's file name, 2D, width x height x 1, "rgba8unorm" (the bytes
// are sampled as stored, no sRGB decoding), one level per chain entry, sample count 1, usage
// texture binding and copy destination, no view formats. The texture owner is dropped on return:
// the view keeps the texture alive.
//
// The texels travel through one staging buffer that is reused: a queue write per level would
// instead get fresh staging memory for every byte uploaded, which Dawn zeroes and the kernel maps
// in page by page; with lavapipe that cost as much as the copies themselves. Each level goes up
// with one copy (Dawn would zero a level before a partial copy), so the buffer grows to the
// largest level it meets; rows are padded to 256 bytes there, as buffer-to-texture copies
// require. Refilling the buffer waits until the GPU has read what it held (a few milliseconds
// of copying on lavapipe, while the image decoding goes on elsewhere).
//
// Calling thread only (it issues GPU calls and waits for the staging buffer to be free).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/textures/rgba_image.h"

class TextureUploader {
public:
    // The staging buffer holds this much by default (a 2048 x 1024 level), more when one level
    // of an image needs it.
    static constexpr std::uint64_t kStagingBytes = std::uint64_t{8} << 20;

    // `staging_bytes`: the staging buffer's size at first (tests make it small).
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

    // Makes the staging buffer writable with room for `level_bytes` more.
    void prepare_staging(std::uint64_t level_bytes);
    // Submits the copies recorded from the staging buffer.
    void submit_copies();

    WGPUDevice device_;
    WGPUQueue queue_;
    std::uint64_t staging_bytes_;
    GpuInstance instance_;  // for waiting on the staging buffer's mapping
    Staging staging_;
    std::uint64_t used_ = 0;  // bytes of the staging buffer holding recorded copies
    GpuCommandEncoder encoder_;
};

// A single texture: the same as one TextureUploader's upload, with a staging buffer the size of
// the chain.
GpuTextureView upload_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                              const std::vector<RgbaImage>& levels);
