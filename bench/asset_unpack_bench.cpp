// How much reading the embedded assets costs over the plain decompression it cannot avoid.
//
// Each round reads all embedded assets through AssetStore::read_bytes (unscramble + decode into
// a fresh vector), and separately runs libdeflate's gzip decompressor on the same members
// already unscrambled, into a vector sized from the trailer, with one decompressor reused: the
// least a reader of gzip data in memory must do. Rounds alternate which goes first; the figures
// are medians. The goal is a speed ratio of at least 0.9.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include "asset_packer/pack_asset.h"
#include "main/store/asset_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 41;

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    AssetStore store;
    insert_embedded_assets(store);
    std::vector<std::string> names = store.names();
    std::sort(names.begin(), names.end());

    // The same members as the embedded blobs (same input, same libdeflate level), unscrambled.
    std::vector<std::vector<std::uint8_t>> members;
    std::size_t stored_bytes = 0;
    std::size_t unpacked_bytes = 0;
    for (const std::string& name : names) {
        const auto bytes = store.read_bytes(name);
        if (!bytes) {
            std::fprintf(stderr, "cannot read embedded asset %s\n", name.c_str());
            return EXIT_FAILURE;
        }
        std::vector<std::uint8_t> member = pack_asset(*bytes, asset_key());
        scramble_with_key(member, member.data(), asset_key());
        stored_bytes += member.size();
        unpacked_bytes += bytes->size();
        members.push_back(std::move(member));
    }

    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor{
        libdeflate_alloc_decompressor()};
    const auto plain_pass = [&] {
        for (const auto& member : members) {
            const std::uint8_t* t = member.data() + member.size() - 4;
            const std::size_t size = static_cast<std::size_t>(t[0]) | std::size_t{t[1]} << 8 |
                                     std::size_t{t[2]} << 16 | std::size_t{t[3]} << 24;
            std::vector<std::uint8_t> out(size);
            if (libdeflate_gzip_decompress(decompressor.get(), member.data(), member.size(),
                                           out.data(), out.size(), nullptr) != LIBDEFLATE_SUCCESS) {
                std::abort();
            }
            benchmark::DoNotOptimize(out.data());
        }
    };
    const auto store_pass = [&] {
        for (const std::string& name : names) {
            auto bytes = store.read_bytes(name);
            if (!bytes) {
                std::abort();
            }
            benchmark::DoNotOptimize(bytes->data());
        }
    };
    const auto time_ms = [](const auto& pass) {
        const auto start = Clock::now();
        pass();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    plain_pass();
    store_pass();
    std::vector<double> plain_ms;
    std::vector<double> store_ms;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            plain_ms.push_back(time_ms(plain_pass));
            store_ms.push_back(time_ms(store_pass));
        } else {
            store_ms.push_back(time_ms(store_pass));
            plain_ms.push_back(time_ms(plain_pass));
        }
    }

    const double plain = median(plain_ms);
    const double ours = median(store_ms);
    std::printf("assets: %zu, stored %zu bytes, unpacked %zu bytes, %d rounds (medians)\n",
                names.size(), stored_bytes, unpacked_bytes, kRounds);
    std::printf("plain libdeflate gzip decompress: %8.3f ms per pass (%7.1f MB/s out)\n", plain,
                static_cast<double>(unpacked_bytes) / 1e3 / plain);
    std::printf("AssetStore::read_bytes:           %8.3f ms per pass (%7.1f MB/s out)\n", ours,
                static_cast<double>(unpacked_bytes) / 1e3 / ours);
    std::printf("speed ratio (plain time / store time): %.3f (goal >= 0.9)\n", plain / ours);
    return EXIT_SUCCESS;
}
