// Feeds arbitrary bytes to unpack_blob as if they were a packed asset: the reader must answer
// absent or a result, never crash, read out of bounds or allocate without bound. Whatever it
// returns must also agree with a direct decode of the same unscrambled bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "main/store/asset_store.h"
#include "main/store/gzip_member.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> blob(data, size);
    const auto unpacked = unpack_blob(blob, asset_key());

    std::vector<std::uint8_t> gzip(size);
    scramble_with_key(blob, gzip.data(), asset_key());
    if (inflate_first_gzip_member(gzip) != unpacked) {
        std::abort();
    }
    if (unpacked && unpacked->size() > max_gzip_output_bytes(size)) {
        std::abort();
    }
    return 0;
}
