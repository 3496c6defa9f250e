#include "main/store/asset_blob.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LUMOX_XOR_SSE2 1
#endif

#include "main/store/gzip_member.h"

namespace {

// A whole number of keys (30 bytes) and of 16-byte vectors (lcm(30, 16) = 240), so the inner
// loop XORs whole words against a ready-made mask and never takes i % 30.
constexpr std::size_t kPatternBytes = 240;
static_assert(kPatternBytes % kAssetKeySize == 0 && kPatternBytes % 16 == 0);

}  // namespace

void scramble_with_key(std::span<const std::uint8_t> in, std::uint8_t* out, const AssetKey& key) {
    alignas(16) std::uint8_t pattern[kPatternBytes];
    for (std::size_t i = 0; i < kPatternBytes; ++i) {
        pattern[i] = key[i % kAssetKeySize];
    }
    const std::uint8_t* src = in.data();
    const std::size_t size = in.size();
    std::size_t pos = 0;
    for (; pos + kPatternBytes <= size; pos += kPatternBytes) {
#ifdef LUMOX_XOR_SSE2
        // Unaligned loads and stores: the blob has no alignment guarantee, and out may be in.
        for (std::size_t j = 0; j < kPatternBytes; j += 16) {
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos + j));
            const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + j), _mm_xor_si128(word, mask));
        }
#else
        for (std::size_t j = 0; j < kPatternBytes; j += 8) {
            std::uint64_t word;
            std::uint64_t mask;
            // memcpy: the blob has no alignment guarantee, and out may alias in.
            std::memcpy(&word, src + pos + j, 8);
            std::memcpy(&mask, pattern + j, 8);
            word ^= mask;
            std::memcpy(out + pos + j, &word, 8);
        }
#endif
    }
    for (std::size_t j = 0; pos < size; ++pos, ++j) {
        out[pos] = static_cast<std::uint8_t>(src[pos] ^ pattern[j]);
    }
}

std::optional<std::vector<std::uint8_t>> unpack_blob(std::span<const std::uint8_t> blob,
                                                     const AssetKey& key) {
    // Uninitialised on purpose: every byte is written by the XOR before it is read.
    const std::unique_ptr<std::uint8_t[]> gzip{new std::uint8_t[blob.size() == 0 ? 1 : blob.size()]};
    scramble_with_key(blob, gzip.get(), key);
    return inflate_first_gzip_member({gzip.get(), blob.size()});
}
