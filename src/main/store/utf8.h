// Strict UTF-8 validation: shortest forms only, no surrogates, nothing above U+10FFFF.
// Nothing is repaired or replaced; a byte order mark is ordinary valid text.
// Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <span>

bool is_valid_utf8(std::span<const std::uint8_t> bytes);
