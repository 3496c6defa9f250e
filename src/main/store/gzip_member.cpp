#include "main/store/gzip_member.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include <libdeflate.h>

namespace {

// 10-byte header, an empty deflate block needs at least 2 bytes, 8-byte trailer.
constexpr std::size_t kMinMemberBytes = 20;
constexpr std::size_t kMaxDeflateRatio = 1032;
// The first guess trusts the recorded length only up to this many bytes per input byte: more
// than text and shaders compress by, far less than a forged length could ask for.
constexpr std::size_t kGuessBytesPerInputByte = 8;
// The first guess is allowed at least this much, and the output grows by at least this much.
constexpr std::size_t kMinGuessBytes = 64 * 1024;

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>;

std::uint32_t load_le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::size_t first_gzip_output_guess(std::size_t member_bytes, std::uint32_t recorded_bytes) {
    const std::size_t bound =
        std::min(max_gzip_output_bytes(member_bytes),
                 member_bytes <= (std::numeric_limits<std::size_t>::max() - kMinGuessBytes) /
                                     kGuessBytesPerInputByte
                     ? member_bytes * kGuessBytesPerInputByte + kMinGuessBytes
                     : std::numeric_limits<std::size_t>::max());
    return std::min<std::size_t>(recorded_bytes, bound);
}

std::size_t max_gzip_output_bytes(std::size_t member_bytes) {
    constexpr std::size_t kCeiling = std::numeric_limits<std::size_t>::max() / 2;
    if (member_bytes >= kCeiling / kMaxDeflateRatio) {
        return kCeiling;
    }
    return member_bytes * kMaxDeflateRatio + kMaxDeflateRatio;
}

std::optional<std::vector<std::uint8_t>> inflate_first_gzip_member(
    std::span<const std::uint8_t> gzip) {
    if (gzip.size() < kMinMemberBytes) {
        return std::nullopt;
    }
    const Decompressor decompressor{libdeflate_alloc_decompressor()};
    if (!decompressor) {
        throw std::bad_alloc();
    }

    const std::size_t limit = max_gzip_output_bytes(gzip.size());
    // Right whenever nothing follows the member, which is how every packed asset is stored.
    std::size_t capacity =
        first_gzip_output_guess(gzip.size(), load_le32(gzip.data() + gzip.size() - 4));

    std::vector<std::uint8_t> out;
    for (;;) {
        // Never hand libdeflate a null output pointer, even for an empty file.
        out.clear();
        out.resize(std::max<std::size_t>(capacity, 1));
        std::size_t produced = 0;
        const libdeflate_result result =
            libdeflate_gzip_decompress_ex(decompressor.get(), gzip.data(), gzip.size(), out.data(),
                                          capacity, nullptr, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            // A guess far too large (trailing bytes) must not pin that memory for the caller.
            if (out.capacity() - produced > produced + kMinGuessBytes) {
                out.shrink_to_fit();
            }
            return out;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity >= limit) {
            return std::nullopt;
        }
        capacity = std::min(limit, std::max(capacity * 2, kMinGuessBytes));
    }
}
