/*
 * Picks a decoder from the leading bytes: the JPEG start sequence or the PNG signature. Any other
 * data, including input shorter than a signature, gives no image.
 */
#include "engine/textures/image_decode.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Start-of-image followed by the first marker's 0xFF: every JPEG stream begins this way.
constexpr std::array<uint8_t, 3> kJpegStart = {0xFF, 0xD8, 0xFF};

// The length check comes first, so input shorter than the signature is never read past its end.
template <size_t N>
bool starts_with(std::span<const uint8_t> bytes, const std::array<uint8_t, N>& magic) {
    return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

std::optional<RgbaImage> decode_image(std::span<const uint8_t> bytes) {
    if (starts_with(bytes, kJpegStart)) return decode_jpeg(bytes);
    if (starts_with(bytes, kPngSignature)) return decode_png(bytes);
    return std::nullopt;
}
