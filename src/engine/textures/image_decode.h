// Turns the bytes of an image asset into 8-bit RGBA pixels.
//
// The format is recognised from the data alone (the name's extension plays no part): JPEG by its
// start-of-image marker, decoded with libjpeg-turbo; PNG by its signature, decoded with
// stb_image; nothing else. Greyscale and RGB sources get alpha 255. Every failure (an unknown
// format, corrupt or truncated data, a JPEG colour model with no RGB form) returns nothing and
// prints nothing: the caller decides what a missing image means.
// Pure functions; safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/textures/rgba_image.h"

std::optional<RgbaImage> decode_image(std::span<const uint8_t> bytes);

// The two decoders behind decode_image, for callers that already know the format.
std::optional<RgbaImage> decode_jpeg(std::span<const uint8_t> bytes);
std::optional<RgbaImage> decode_png(std::span<const uint8_t> bytes);
