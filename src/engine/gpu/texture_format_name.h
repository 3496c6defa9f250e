// WebGPU spellings of texture formats ("bgra8unorm-srgb") for messages, logs and the sRGB test.
// Pure; no GPU calls.
#pragma once

#include <string>
#include <string_view>

#include "engine/gpu/webgpu_api.h"

// The WebGPU name of `format`, or "" for values this build does not name (Undefined, Dawn's
// multi-planar formats, unknown numbers).
std::string_view texture_format_name(WGPUTextureFormat format);

// The name where there is one, else a description carrying the number (for error messages).
std::string describe_texture_format(WGPUTextureFormat format);

// True for the sRGB-encoded formats: in WebGPU naming, every name ending in "-srgb".
bool is_srgb_format(WGPUTextureFormat format);
