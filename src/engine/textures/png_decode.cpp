// PNG through stb_image, compiled here with only its PNG reader and with internal linkage, so no
// other part of the program can pick up (or clash with) this copy.
#include <climits>
#include <memory>

#include "engine/textures/image_decode.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#include <stb_image.h>

std::optional<RgbaImage> decode_png(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > size_t{INT_MAX}) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels_in_file = 0;
    // Asking for 4 channels makes stb expand grey, grey+alpha, palette and RGB to RGBA (alpha 255
    // where the file has none) and reduce 16-bit samples to 8 bits.
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels_in_file, 4),
        &stbi_image_free);
    if (!pixels || width <= 0 || height <= 0) return std::nullopt;

    RgbaImage image;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.pixels.assign(pixels.get(), pixels.get() + image.row_bytes() * image.height);
    return image;
}
