#include "main/store/utf8.h"

#include <cstring>

namespace {

bool in_range(std::uint8_t b, std::uint8_t lo, std::uint8_t hi) { return b >= lo && b <= hi; }

}  // namespace

bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Shader and scene texts are nearly all ASCII: skip it a word at a time.
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const std::uint8_t lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range depends on the lead byte: it is what rules out overlong
        // forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
        std::size_t length = 0;
        std::uint8_t second_lo = 0x80;
        std::uint8_t second_hi = 0xBF;
        if (in_range(lead, 0xC2, 0xDF)) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3;
            second_lo = 0xA0;
        } else if (lead == 0xED) {
            length = 3;
            second_hi = 0x9F;
        } else if (in_range(lead, 0xE1, 0xEF)) {
            length = 3;
        } else if (lead == 0xF0) {
            length = 4;
            second_lo = 0x90;
        } else if (lead == 0xF4) {
            length = 4;
            second_hi = 0x8F;
        } else if (in_range(lead, 0xF1, 0xF3)) {
            length = 4;
        } else {
            return false;
        }
        if (size - i < length || !in_range(p[i + 1], second_lo, second_hi)) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!in_range(p[i + k], 0x80, 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}
