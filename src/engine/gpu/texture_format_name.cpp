/*
 * Maps texture format numbers to their WebGPU spellings with two tables. Core formats are indexed
 * directly by their value; Dawn's 16-bit normalised formats are indexed by their offset from
 * R16Unorm. describe_texture_format falls back to the hex number when there is no name, and the
 * sRGB test is a suffix test on the name.
 */
#include "engine/gpu/texture_format_name.h"

#include <array>

#include <fmt/format.h>

namespace {

// Indexed by the core format number (0..95); this build numbers them contiguously.
constexpr std::array<std::string_view, 96> kCoreNames = {
    "",                     "r8unorm",              "r8snorm",
    "r8uint",               "r8sint",               "r16uint",
    "r16sint",              "r16float",             "rg8unorm",
    "rg8snorm",             "rg8uint",              "rg8sint",
    "r32float",             "r32uint",              "r32sint",
    "rg16uint",             "rg16sint",             "rg16float",
    "rgba8unorm",           "rgba8unorm-srgb",      "rgba8snorm",
    "rgba8uint",            "rgba8sint",            "bgra8unorm",
    "bgra8unorm-srgb",      "rgb10a2uint",          "rgb10a2unorm",
    "rg11b10ufloat",        "rgb9e5ufloat",         "rg32float",
    "rg32uint",             "rg32sint",             "rgba16uint",
    "rgba16sint",           "rgba16float",          "rgba32float",
    "rgba32uint",           "rgba32sint",           "stencil8",
    "depth16unorm",         "depth24plus",          "depth24plus-stencil8",
    "depth32float",         "depth32float-stencil8", "bc1-rgba-unorm",
    "bc1-rgba-unorm-srgb",  "bc2-rgba-unorm",       "bc2-rgba-unorm-srgb",
    "bc3-rgba-unorm",       "bc3-rgba-unorm-srgb",  "bc4-r-unorm",
    "bc4-r-snorm",          "bc5-rg-unorm",         "bc5-rg-snorm",
    "bc6h-rgb-ufloat",      "bc6h-rgb-float",       "bc7-rgba-unorm",
    "bc7-rgba-unorm-srgb",  "etc2-rgb8unorm",       "etc2-rgb8unorm-srgb",
    "etc2-rgb8a1unorm",     "etc2-rgb8a1unorm-srgb", "etc2-rgba8unorm",
    "etc2-rgba8unorm-srgb", "eac-r11unorm",         "eac-r11snorm",
    "eac-rg11unorm",        "eac-rg11snorm",        "astc-4x4-unorm",
    "astc-4x4-unorm-srgb",  "astc-5x4-unorm",       "astc-5x4-unorm-srgb",
    "astc-5x5-unorm",       "astc-5x5-unorm-srgb",  "astc-6x5-unorm",
    "astc-6x5-unorm-srgb",  "astc-6x6-unorm",       "astc-6x6-unorm-srgb",
    "astc-8x5-unorm",       "astc-8x5-unorm-srgb",  "astc-8x6-unorm",
    "astc-8x6-unorm-srgb",  "astc-8x8-unorm",       "astc-8x8-unorm-srgb",
    "astc-10x5-unorm",      "astc-10x5-unorm-srgb", "astc-10x6-unorm",
    "astc-10x6-unorm-srgb", "astc-10x8-unorm",      "astc-10x8-unorm-srgb",
    "astc-10x10-unorm",     "astc-10x10-unorm-srgb", "astc-12x10-unorm",
    "astc-12x10-unorm-srgb", "astc-12x12-unorm",    "astc-12x12-unorm-srgb",
};

// Dawn's 16-bit normalised extension formats (0x50000 block).
constexpr std::array<std::string_view, 6> kDawnNormNames = {
    "r16unorm", "rg16unorm", "rgba16unorm", "r16snorm", "rg16snorm", "rgba16snorm",
};

}  // namespace

std::string_view texture_format_name(WGPUTextureFormat format) {
    // For example BGRA8UnormSrgb (24) is below 96 and gives "bgra8unorm-srgb" straight from the
    // core table.
    const auto value = static_cast<uint32_t>(format);
    if (value < kCoreNames.size()) return kCoreNames[value];
    // For values below R16Unorm this subtraction wraps, so the first condition below rules them
    // out. RG16Snorm (0x50004) gives index 4, "rg16snorm"; External (0x5000D) gives 13, past the
    // table, so no name.
    const uint32_t dawn_index = value - static_cast<uint32_t>(WGPUTextureFormat_R16Unorm);
    if (value >= WGPUTextureFormat_R16Unorm && dawn_index < kDawnNormNames.size()) {
        return kDawnNormNames[dawn_index];
    }
    return {};
}

std::string describe_texture_format(WGPUTextureFormat format) {
    const std::string_view name = texture_format_name(format);
    if (!name.empty()) return std::string(name);
    // For example External comes out as "texture format 0x5000d".
    return fmt::format("texture format {:#x}", static_cast<uint32_t>(format));
}

bool is_srgb_format(WGPUTextureFormat format) {
    // Only table names count, so a format without a name is never sRGB.
    return texture_format_name(format).ends_with("-srgb");
}
