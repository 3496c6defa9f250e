// Creates the GPU texture of one image from its finished mip chain and returns its default view.
//
// The texture: label = the image's file name, 2D, width x height x 1, "rgba8unorm" (the bytes are
// sampled as stored, no sRGB decoding), one level per chain entry, sample count 1, usage texture
// binding and copy destination, no view formats. Each level is written with one queue write
// (tightly packed rows, 4 * width bytes). The texture owner is dropped on return: the view keeps
// the texture alive.
// Calling thread only (it issues GPU calls).
#pragma once

#include <string_view>
#include <vector>

#include "engine/gpu/gpu_handle.h"
#include "engine/textures/rgba_image.h"

// `levels` must be a complete chain (level 0 first, each level half the previous, down to 1 x 1).
GpuTextureView upload_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                              const std::vector<RgbaImage>& levels);
