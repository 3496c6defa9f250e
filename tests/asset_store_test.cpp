// The asset store: the stored form (gzip member XOR the key), reading it back through every
// failure that must read as absent, the embedded table the build produces, and the authoring
// directory mode with its escape attempts.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <libdeflate.h>

#include "asset_packer/pack_asset.h"
#include "engine/render/phases.h"
#include "main/store/asset_store.h"
#include "main/store/gzip_member.h"
#include "main/store/shader_includes.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Copies each character as one byte, with no terminator, so a string holding an embedded NUL keeps
// it.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Compressible but not trivial: long enough to span many key periods and 240-byte blocks.
Bytes sample_text() {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        // The line number steps by i * 7919 % 1000, so neighbouring lines differ. With about 34
        // bytes per line, 400 lines come to roughly 13 KB.
        text += "fn fs_main(line " + std::to_string(i * 7919 % 1000) + ") -> vec4<f32>;\n";
    }
    return bytes_of(text);
}

AssetKey other_key() {
    // Derived from the real key so the two differ in exactly one byte. XOR with a nonzero mask
    // always changes that byte, whatever its value.
    AssetKey key = asset_key();
    key[0] ^= 0x5a;
    return key;
}

// gzip member pieces built by hand, for the header fields our own packer never writes.
constexpr std::uint8_t kFlagHeaderCrc = 0x02;
// The FLG bits of a gzip header as RFC 1952 defines them. 0x20 is the lowest of the reserved bits,
// which a reader must refuse.
constexpr std::uint8_t kFlagExtra = 0x04;
constexpr std::uint8_t kFlagName = 0x08;
constexpr std::uint8_t kFlagComment = 0x10;
constexpr std::uint8_t kFlagReserved = 0x20;

// gzip stores its trailer fields least significant byte first, which this loop writes: shift 0 is
// emitted first.
void append_le32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Sizes the buffer to the compressor's worst-case bound, then shrinks it to the length actually
// written, so the caller gets only the raw deflate stream, with no gzip framing.
Bytes raw_deflate(const Bytes& data) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
    out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(),
                                           out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// The defaults describe a valid member: method 8 is deflate and 0x1f is the first magic byte. Each
// bad-header case overrides exactly one of these fields.
struct Header {
    std::uint8_t flags = 0;
    std::uint8_t method = 8;
    std::uint8_t magic0 = 0x1f;
};

// A member with the given header fields present, unscrambled.
Bytes gzip_member(const Bytes& data, Header header) {
    // The fixed ten-byte header is magic, method, flags, four modification-time bytes, the XFL
    // byte 0 and the OS byte 3. The optional fields follow in the order RFC 1952 requires.
    Bytes out{header.magic0, 0x8b, header.method, header.flags, 0x12, 0x34, 0x56, 0x78, 0, 3};
    if (header.flags & kFlagExtra) {
        // XLEN 5, then one subfield "AB" of length 2 holding "x" and a spare byte.
        for (const int b : {5, 0, 0x41, 0x42, 2, 0, 0x78}) {
            out.push_back(static_cast<std::uint8_t>(b));
        }
    }
    if (header.flags & kFlagName) {
        for (const char c : std::string_view("scene.yml")) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
        out.push_back(0);
    }
    if (header.flags & kFlagComment) {
        // Written NUL-terminated like the name; the reader must skip it up to the terminator
        // without interpreting its bytes.
        for (const char c : std::string_view("a comment \xff")) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
        out.push_back(0);
    }
    if (header.flags & kFlagHeaderCrc) {
        // FHCRC holds the low 16 bits of the CRC-32 of every header byte before it. That is why it
        // is computed last, after FEXTRA, FNAME and FCOMMENT have been appended.
        const std::uint32_t crc = libdeflate_crc32(0, out.data(), out.size());
        out.push_back(static_cast<std::uint8_t>(crc));
        out.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    const Bytes deflated = raw_deflate(data);
    out.insert(out.end(), deflated.begin(), deflated.end());
    // The trailer is the CRC-32 of the uncompressed data, then its length, both little-endian.
    append_le32(out, libdeflate_crc32(0, data.data(), data.size()));
    append_le32(out, static_cast<std::uint32_t>(data.size()));
    return out;
}

// The same buffer serves as input and output, which the in-place case of the XOR test allows.
// Because XOR is its own inverse, applying the same key twice restores the original.
Bytes scrambled(Bytes gzip, const AssetKey& key) {
    scramble_with_key(gzip, gzip.data(), key);
    return gzip;
}

Bytes unscrambled(const Bytes& blob) {
    Bytes gzip(blob.size());
    // Undoes the scrambling pack_asset applied under asset_key, leaving the plain gzip member.
    scramble_with_key(blob, gzip.data(), asset_key());
    return gzip;
}

Bytes with_byte_flipped(Bytes blob, std::size_t index) {
    // at() throws on an index past the end, so a bad offset fails the test instead of writing out
    // of bounds. Only the lowest bit changes.
    blob.at(index) ^= 0x01;
    return blob;
}

Bytes concatenated(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// ---- The stored form ----------------------------------------------------------------------

TEST(StoredForm, ScrambleIsBytewiseXorWithTheRepeatingKey) {
    AssetKey key{};
    for (std::size_t i = 0; i < kAssetKeySize; ++i) {
        // Gives neighbouring key bytes different values, so reading the key at a wrong index shows
        // up as a mismatch.
        key[i] = static_cast<std::uint8_t>(0x91 * i + 7);
    }
    // Around the key period and the block size, from an odd address.
    for (const std::size_t size : {0u, 1u, 7u, 29u, 30u, 31u, 239u, 240u, 241u, 480u, 1237u}) {
        SCOPED_TRACE(size);
        // One spare byte in front lets the input start one past the allocation's start, which
        // tests unaligned addresses.
        Bytes storage(size + 1);
        for (std::size_t i = 0; i < storage.size(); ++i) {
            storage[i] = static_cast<std::uint8_t>(i * 131 + 17);
        }
        const std::span<const std::uint8_t> input(storage.data() + 1, size);
        Bytes expected(size);
        for (std::size_t i = 0; i < size; ++i) {
            // The reference result: byte i uses key[i % kAssetKeySize], so the key starts over
            // every kAssetKeySize bytes.
            expected[i] = static_cast<std::uint8_t>(input[i] ^ key[i % kAssetKeySize]);
        }
        Bytes out(size);
        scramble_with_key(input, out.data(), key);
        EXPECT_EQ(out, expected);

        // The second form passes the same buffer as both input and output.
        Bytes in_place(input.begin(), input.end());
        scramble_with_key(in_place, in_place.data(), key);
        EXPECT_EQ(in_place, expected);
    }
}

TEST(StoredForm, PackedBlobIsOneGzipMemberUnderTheKey) {
    const Bytes content = sample_text();
    const Bytes gzip = unscrambled(pack_asset(content, asset_key()));
    // Ten header bytes plus the eight trailer bytes make the floor for any member.
    ASSERT_GE(gzip.size(), 18u);
    EXPECT_EQ(gzip[0], 0x1f);
    EXPECT_EQ(gzip[1], 0x8b);
    EXPECT_EQ(gzip[2], 8);  // deflate
    std::size_t consumed = 0;
    Bytes out(content.size());
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    // decompress_ex reports how much input it read. Requiring that to equal the whole buffer below
    // proves the blob is a single member with nothing after it.
    EXPECT_EQ(libdeflate_gzip_decompress_ex(decompressor, gzip.data(), gzip.size(), out.data(),
                                            out.size(), &consumed, nullptr),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(decompressor);
    EXPECT_EQ(consumed, gzip.size());
    EXPECT_EQ(out, content);
}

TEST(StoredForm, ParseAssetKey) {
    // Sixty hex digits giving 30 bytes. Uppercase digits parse too: byte 16 comes from "AA" and
    // reads 0xaa. Byte 29 is the last pair.
    const std::string valid = "00112233445566778899aabbccddeeffAABBCCDDEEFF0123456789abcdef";
    EXPECT_EQ(parse_asset_key(valid).value()[0], 0x00);
    EXPECT_EQ(parse_asset_key(valid).value()[5], 0x55);
    EXPECT_EQ(parse_asset_key(valid).value()[29], 0xef);
    EXPECT_EQ(parse_asset_key(valid).value()[16], 0xaa);
    // Refused in turn: empty input, two digits short, two digits long, a non-hex first digit, and
    // a trailing space in place of the last digit.
    for (const std::string& bad : {std::string(), valid.substr(2), valid + "00",
                                   "g" + valid.substr(1), valid.substr(0, 59) + " "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_asset_key(bad).has_value());
    }
}

// ---- Unpacking: every way a blob can be wrong --------------------------------------------

TEST(UnpackBlob, ReadsIntactBlobsAndRejectsDamagedOnes) {
    const Bytes content = sample_text();
    const Bytes blob = pack_asset(content, asset_key());
    const Bytes gzip = unscrambled(blob);
    const Bytes other_content = bytes_of("a second member that must never be read");
    // 3 MiB of one repeated byte compresses to a small member, so its true output is far larger
    // than the member.
    const auto big = Bytes(3 << 20, 'z');
    struct Case {
        const char* what;
        Bytes blob;
        std::optional<Bytes> expected;
    };
    // Each case gives a blob and what unpack_blob must return, with nullopt meaning absent.
    // Flipping a bit of the scrambled blob flips the same bit of the gzip member, because the
    // scramble is a bytewise XOR, so each offset lands in a known part of the member. The trailer
    // is the last eight bytes: the CRC sits at size-8 to size-5 and the length at size-4 to
    // size-1. Any bytes after a complete member are ignored, so the cases that append bytes still
    // expect the first member's content.
    const std::vector<Case> cases = {
        {"intact", blob, content},
        {"empty file", pack_asset({}, asset_key()), Bytes{}},
        {"packed with another key", pack_asset(content, other_key()), std::nullopt},
        {"byte flipped in the deflate data", with_byte_flipped(blob, blob.size() / 2),
         std::nullopt},
        {"byte flipped in the CRC", with_byte_flipped(blob, blob.size() - 8), std::nullopt},
        {"byte flipped in the length", with_byte_flipped(blob, blob.size() - 4), std::nullopt},
        {"byte flipped in the magic", with_byte_flipped(blob, 0), std::nullopt},
        {"last byte missing", Bytes(blob.begin(), blob.end() - 1), std::nullopt},
        {"header only", Bytes(blob.begin(), blob.begin() + 10), std::nullopt},
        {"nothing", Bytes{}, std::nullopt},
        {"one extra byte", scrambled(concatenated(gzip, {0x00}), asset_key()), content},
        {"extra bytes forging a 4 GiB length",
         scrambled(concatenated(gzip, {0xff, 0xff, 0xff, 0xff}), asset_key()), content},
        {"extra bytes forging a length just under deflate's ceiling",
         scrambled(concatenated(gzip, [&] {
                       // One below the ceiling max_gzip_output_bytes computes for the member plus
                       // the four forged bytes. The forged length is plausible enough to be
                       // believed, yet the reader must still return the real content.
                       const auto forged = static_cast<std::uint32_t>(
                           max_gzip_output_bytes(gzip.size() + 4) - 1);
                       return Bytes{static_cast<std::uint8_t>(forged),
                                    static_cast<std::uint8_t>(forged >> 8),
                                    static_cast<std::uint8_t>(forged >> 16),
                                    static_cast<std::uint8_t>(forged >> 24)};
                   }()),
                   asset_key()),
         content},
        {"extra bytes forging a 1-byte length",
         scrambled(concatenated(gzip, {0x01, 0x00, 0x00, 0x00}), asset_key()), content},
        {"a second member after the first",
         scrambled(concatenated(gzip, gzip_member(other_content, {})), asset_key()), content},
        {"large output behind a forged small length",
         scrambled(concatenated(unscrambled(pack_asset(big, asset_key())), {1, 0, 0, 0}),
                   asset_key()),
         big},
        {"FEXTRA", scrambled(gzip_member(content, {kFlagExtra}), asset_key()), content},
        {"FNAME", scrambled(gzip_member(content, {kFlagName}), asset_key()), content},
        {"FCOMMENT", scrambled(gzip_member(content, {kFlagComment}), asset_key()), content},
        {"FHCRC", scrambled(gzip_member(content, {kFlagHeaderCrc}), asset_key()), content},
        {"all optional fields",
         scrambled(gzip_member(content, {kFlagExtra | kFlagName | kFlagComment | kFlagHeaderCrc}),
                   asset_key()),
         content},
        {"reserved flag", scrambled(gzip_member(content, {kFlagReserved}), asset_key()),
         std::nullopt},
        {"method other than deflate",
         scrambled(gzip_member(content, {.flags = 0, .method = 7}), asset_key()), std::nullopt},
        {"not gzip at all",
         scrambled(gzip_member(content, {.flags = 0, .method = 8, .magic0 = 0x1e}), asset_key()),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each blob is read under the real key; optional equality also checks that an absent
        // result was expected.
        EXPECT_EQ(unpack_blob(c.blob, asset_key()), c.expected);
    }
}

// The trailer's length may be any four bytes after the member: the first allocation must not take
// it at its word, while a true length (nothing after the member) is used as it is.
TEST(UnpackBlob, FirstOutputGuessNeverTrustsALargeRecordedLength) {
    struct Case {
        std::size_t member_bytes;
        std::uint32_t recorded;
        std::size_t guess;
    };
    // The expected guesses show the rule. A plausible recorded length is used as it is, as in 3000
    // for a 1000-byte member. A length too large for the member is capped at eight times the
    // member plus 64 KiB: for 1000 bytes that is 8000 + 65536 = 73536. The cap drops further when
    // the last case's own ceiling is smaller: for 20 bytes, 20 * 1032 + 1032 = 21672, which is
    // below 160 + 65536 = 65696.
    const std::vector<Case> cases = {
        {1000, 3000, 3000},          // a text asset, trailer intact
        {3621672, 3900000, 3900000},  // the soundtrack
        {20, 0, 0},                   // an empty file
        {1000, 0xffffffffu, 8 * 1000 + 64 * 1024},
        {3621672, 3000000000u, 8 * 3621672 + 64 * 1024},
        {20, 0xffffffffu, 20 * 1032 + 1032},  // deflate's own ceiling is lower still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member_bytes << " bytes recording " << c.recorded);
        EXPECT_EQ(first_gzip_output_guess(c.member_bytes, c.recorded), c.guess);
    }
}

// ---- The store over fixture blobs --------------------------------------------------------

class FixtureStore : public ::testing::Test {
protected:
    // Blobs are borrowed by the store, so the fixture keeps them alive.
    void add(std::string name, const Bytes& content) {
        kept_.push_back(pack_asset(content, asset_key()));
        // The store keeps a reference to kept_.back(), not a copy. Inserting an existing name
        // replaces its entry, as the next tests rely on.
        store_.insert(std::move(name), kept_.back());
    }
    // Moving a vector keeps its buffer, so growing this list never moves a borrowed blob.
    std::vector<Bytes> kept_;
    AssetStore store_;
};

TEST_F(FixtureStore, TextMustBeStrictUtf8AndBytesAlwaysRead) {
    struct Case {
        const char* what;
        std::string content;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"ascii", "phases:\n  - start: 0\n", true},
        {"empty", "", true},
        {"byte order mark kept", "\xef\xbb\xbfname: x", true},
        {"two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x88 \xf4\x8f\xbf\xbf", true},
        {"NUL is text", std::string("a\0b", 3), true},
        {"overlong two bytes", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"F5 lead", "\xf5\x80\x80\x80", false},
        {"lone continuation", "abc\x80", false},
        {"cut at the end", "abc\xe2\x82", false},
        {"cut before ascii", "\xe2\x82" "abcdefghijkl", false},
        {"bad byte after an ascii run", "0123456789abcdef\xff", false},
        {"JPEG start", "\xff\xd8\xff\xe0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses the same name, so each add replaces the previous blob.
        add("assets/t", bytes_of(c.content));
        const auto text = store_.read_text("assets/t");
        EXPECT_EQ(text.has_value(), c.valid);
        if (text) {
            EXPECT_EQ(*text, c.content);
        }
        // Bytes come back for every case, valid text or not; only read_text rejects bad UTF-8.
        EXPECT_EQ(store_.read_bytes("assets/t"), bytes_of(c.content));
    }
}

TEST_F(FixtureStore, InsertReplacesAndNamesListEntries) {
    add("assets/a.wgsl", bytes_of("first"));
    add("assets/b.wgsl", bytes_of("other"));
    // The second insert of the name replaces the first; names() must not list the name twice.
    add("assets/a.wgsl", bytes_of("second"));
    EXPECT_EQ(store_.read_text("assets/a.wgsl"), "second");
    std::vector<std::string> names = store_.names();
    // names() is sorted here because the test relies on no particular order from it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"assets/a.wgsl", "assets/b.wgsl"}));
}

TEST_F(FixtureStore, CorruptBlobReadsAbsentInBothForms) {
    const Bytes good = pack_asset(bytes_of("text"), asset_key());
    // Offset size-6 lies inside the four trailer CRC bytes, so the member no longer checks out.
    kept_.push_back(with_byte_flipped(good, good.size() - 6));
    store_.insert("assets/bad.yml", kept_.back());
    EXPECT_FALSE(store_.read_bytes("assets/bad.yml"));
    EXPECT_FALSE(store_.read_text("assets/bad.yml"));
}

TEST(EmptyStore, ReadsNothing) {
    // A default-constructed store has no entries, and even the empty name reads absent.
    const AssetStore store;
    EXPECT_FALSE(store.read_bytes("assets/scene.yml"));
    EXPECT_FALSE(store.read_bytes(""));
    EXPECT_TRUE(store.names().empty());
}

// ---- The embedded table ------------------------------------------------------------------

const std::vector<std::string>& embedded_names() {
    // The build's fixed insertion order, which TheBuildInsertsTheTwentyOneInTheirOrder compares
    // against element by element.
    static const std::vector<std::string> names = {
        "assets/square.otf",
        "assets/dark.mp3",
        "assets/offscreen.wgsl",
        "assets/shaders/black.wgsl",
        "assets/shaders/synapse.wgsl",
        "assets/shaders/mirelo_env.wgsl",
        "assets/shaders/sunray.wgsl",
        "assets/shaders/end.wgsl",
        "assets/shaders/cubez.wgsl",
        "assets/shaders/effect.frag.wgsl",
        "assets/shaders/strange.wgsl",
        "assets/shaders/mirelo.wgsl",
        "assets/shaders/rain.wgsl",
        "assets/blitter.wgsl",
        "assets/scene.yml",
        "assets/textures/qvx2-tex.jpg",
        "assets/textures/mirelo.jpg",
        "assets/textures/abstract.jpg",
        "assets/textures/qvx.jpg",
        "assets/textures/qvx1-tex.jpg",
        "assets/pixelary.ttf",
    };
    return names;
}

class EmbeddedStore : public ::testing::Test {
protected:
    // Each test starts from a fresh store filled with the blobs compiled into the build.
    void SetUp() override { insert_embedded_assets(store_); }
    AssetStore store_;
};

TEST_F(EmbeddedStore, ListsExactlyTheTwentyOneAssetsAndFiveTextures) {
    const std::vector<std::string> names = store_.names();
    // Multisets ignore order but count repeats, so a name inserted twice would fail the
    // comparison.
    EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
              std::multiset<std::string>(embedded_names().begin(), embedded_names().end()));
    std::set<std::string> textures;
    // Keeps only names with the textures prefix; the set then drops order for the comparison.
    std::copy_if(names.begin(), names.end(), std::inserter(textures, textures.end()),
                 [](const std::string& n) { return n.starts_with("assets/textures"); });
    EXPECT_EQ(textures, (std::set<std::string>{
                            "assets/textures/qvx2-tex.jpg", "assets/textures/mirelo.jpg",
                            "assets/textures/abstract.jpg", "assets/textures/qvx.jpg",
                            "assets/textures/qvx1-tex.jpg"}));
}

// The build finds the files itself; the demo's own still go in in their fixed order, and nothing
// else (no include, no stray file) joins them.
TEST(EmbeddedOrder, TheBuildInsertsTheTwentyOneInTheirOrder) {
    std::vector<std::string> order;
    std::string name;
    // The build hands over its insertion order as one comma-separated string; this loop splits it
    // on commas.
    for (const char c : std::string_view(LUMOX_EMBEDDED_ASSET_ORDER)) {
        if (c == ',') {
            // exchange hands over the collected name and leaves name empty for the next one.
            order.push_back(std::exchange(name, {}));
        } else {
            name += c;
        }
    }
    // The last name has no trailing comma. An empty string would therefore yield a single empty
    // name, which fails the comparison.
    order.push_back(name);
    EXPECT_EQ(order, embedded_names());
}

// Packer, key setting, embedding and reader agree: every asset comes back as the file it was
// built from, a pass shader as authoring mode expands its includes from the same files (a stale
// build, after an asset edit, shows up here too).
TEST_F(EmbeddedStore, EveryAssetUnpacksToItsSourceFile) {
    const AssetStore loose = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    // Includes are read as text from the source tree, the way authoring mode reads them.
    const ShaderFileReader read = [&](std::string_view name) { return loose.read_text(name); };
    for (const std::string& name : embedded_names()) {
        SCOPED_TRACE(name);
        const auto bytes = store_.read_bytes(name);
        ASSERT_TRUE(bytes.has_value());
        std::vector<std::uint8_t> expected = fixture_bytes(fs::path(LUMOX_SOURCE_DIR) / name);
        // Names under kShaderIncludeFolder are stored already expanded, so the expected bytes are
        // the expansion of the source file, not the file itself.
        if (name.starts_with(kShaderIncludeFolder)) {
            const ShaderExpansion expansion = expand_shader_includes(
                name, std::string(expected.begin(), expected.end()), read);
            // On failure, the expansion's error text is printed with the assertion.
            ASSERT_TRUE(expansion.shader.has_value()) << expansion.error;
            expected.assign(expansion.shader->text.begin(), expansion.shader->text.end());
        }
        EXPECT_EQ(*bytes, expected);
    }
    // The shared shader code went into the shaders; it is not stored itself.
    EXPECT_FALSE(store_.read_bytes("assets/shaders/include/uniforms.wgsl").has_value());
}

// The packer's line runs reach the compiled-in store: each line of a packed pass shader maps to
// the file and line authoring mode finds for it in the source tree.
TEST_F(EmbeddedStore, EveryPackedShaderMapsItsLinesToTheirFiles) {
    const AssetStore loose = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    for (const std::string& name : embedded_names()) {
        // Only pass shaders carry line runs; every other asset is skipped.
        if (!name.starts_with(kShaderIncludeFolder)) continue;
        SCOPED_TRACE(name);
        // expand_pass_shader takes the name relative to kShaderIncludeFolder.
        const std::string shader = name.substr(kShaderIncludeFolder.size());
        std::optional<ShaderExpansion> packed = expand_pass_shader(store_, shader);
        const std::optional<ShaderExpansion> authored = expand_pass_shader(loose, shader);
        ASSERT_TRUE(packed && packed->shader && authored && authored->shader);
        // The packed expansion only gains file and line places once it has taken the runs the
        // store holds for that name, which must happen before place_of is used.
        ASSERT_TRUE(packed->shader->take_line_runs(store_.line_runs(name)));
        ASSERT_EQ(packed->shader->lines.size(), authored->shader->lines.size());
        // Lines are counted from 1, and every line is checked at column 1.
        for (std::uint32_t line = 1; line <= packed->shader->lines.size(); ++line) {
            const ShaderFilePlace got = packed->shader->place_of(line, 1);
            const ShaderFilePlace want = authored->shader->place_of(line, 1);
            ASSERT_EQ(got.file, want.file) << "line " << line;
            ASSERT_EQ(got.line, want.line) << "line " << line;
        }
    }
}

TEST_F(EmbeddedStore, NamesMatchByteForByteAfterBackslashes) {
    const std::optional<std::string> scene = store_.read_text("assets/scene.yml");
    ASSERT_TRUE(scene.has_value());
    struct Case {
        std::string name;
        bool found;
    };
    // Only a backslash is read as a slash. Anything else must match byte for byte: case, spaces,
    // doubled slashes, dot segments, and a trailing NUL that makes the name 17 bytes long.
    const std::vector<Case> cases = {
        {"assets\\scene.yml", true},
        {"assets/scene.yml", true},
        {"Assets/scene.yml", false},
        {"assets/Scene.yml", false},
        {"assets/scene.yml ", false},
        {" assets/scene.yml", false},
        {"", false},
        {"assets//scene.yml", false},
        {"./assets/scene.yml", false},
        {"assets/../assets/scene.yml", false},
        {std::string("assets/scene.yml\0", 17), false},
        {"scene.yml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = store_.read_text(c.name);
        EXPECT_EQ(text.has_value(), c.found);
        if (text) {
            EXPECT_EQ(*text, *scene);
        }
    }
}

TEST_F(EmbeddedStore, EachReadIsAnIndependentCopy) {
    auto first = store_.read_text("assets/scene.yml");
    const auto second = store_.read_text("assets/scene.yml");
    ASSERT_TRUE(first && second);
    ASSERT_FALSE(first->empty());
    EXPECT_EQ(*first, *second);
    (*first)[0] = static_cast<char>((*first)[0] ^ 0x20);
    first->append("changed");
    // A later read still equals the untouched copy, so changing a returned string leaves the store
    // as it was.
    EXPECT_EQ(store_.read_text("assets/scene.yml"), second);
}

TEST_F(EmbeddedStore, BinaryAssetsReadAsBytesButNotAsText) {
    // A JPEG, an MP3 and a font: each is kept whole as bytes, but none is valid UTF-8.
    for (const char* name : {"assets/textures/qvx.jpg", "assets/dark.mp3", "assets/square.otf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(store_.read_bytes(name).has_value());
        EXPECT_FALSE(store_.read_text(name).has_value());
    }
}

// ---- Authoring directory mode ------------------------------------------------------------

class DirectoryStore : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = base_.path() / "demo";
        outside_ = base_.path() / "outside";
        write_text_file(root_ / "assets/scene.yml", "phases: []\n");
        write_text_file(root_ / "assets/textures/a.jpg", "\xff\xd8\xff\xe0");
        write_text_file(root_ / "assets/shaders/deep/x.wgsl", "fn fs_main() {}\n");
        write_text_file(root_ / "readme.txt", "not an asset");
        write_text_file(outside_ / "secret.txt", "secret");
        // Three symlinks. One points to a folder outside the root, one to a file outside it, and a
        // relative one resolves to assets/scene.yml inside it. Only the last may be served.
        fs::create_directory_symlink(outside_, root_ / "assets/outdir");
        fs::create_symlink(outside_ / "secret.txt", root_ / "assets/leak.yml");
        fs::create_symlink("../scene.yml", root_ / "assets/textures/alias.yml");
    }

    TempFolder base_;
    fs::path root_;
    fs::path outside_;
};

TEST_F(DirectoryStore, ReadsFilesInsideAndNothingOutside) {
    const AssetStore store = AssetStore::from_directory(root_);
    struct Case {
        std::string name;
        std::optional<std::string> content;
    };
    // A name is served only if it matches a file under assets exactly, with backslashes read as
    // slashes, and the file it resolves to lies inside the root. Parent steps, absolute paths and
    // links leading outside all read absent.
    const std::vector<Case> cases = {
        {"assets/scene.yml", "phases: []\n"},
        {"assets\\scene.yml", "phases: []\n"},
        {"assets/shaders/deep/x.wgsl", "fn fs_main() {}\n"},
        {"assets/textures/alias.yml", "phases: []\n"},
        {"assets/missing.yml", std::nullopt},
        {"Assets/scene.yml", std::nullopt},
        {"assets", std::nullopt},
        {"", std::nullopt},
        {std::string("assets/scene.yml\0.png", 21), std::nullopt},
        {"../outside/secret.txt", std::nullopt},
        {"..\\outside\\secret.txt", std::nullopt},
        {"assets/../../outside/secret.txt", std::nullopt},
        {(outside_ / "secret.txt").string(), std::nullopt},
        {"assets/leak.yml", std::nullopt},
        {"assets/outdir/secret.txt", std::nullopt},
        // The compiled-in store compares names and resolves nothing; so does the folder.
        {"assets/Scene.yml", std::nullopt},
        {"assets/SCENE.YML", std::nullopt},
        {"assets/./scene.yml", std::nullopt},
        {"./assets/scene.yml", std::nullopt},
        {"assets/textures/../scene.yml", std::nullopt},
        {"assets//scene.yml", std::nullopt},
        {"/assets/scene.yml", std::nullopt},
        {"assets/scene.yml/", std::nullopt},
        {"assets/scene.yml.", std::nullopt},
        {"assets/scene.yml ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = store.read_bytes(c.name);
        EXPECT_EQ(bytes.has_value(), c.content.has_value());
        if (bytes && c.content) {
            EXPECT_EQ(*bytes, bytes_of(*c.content));
        }
    }
    // The JPEG start bytes make a file that reads as bytes but not as text.
    EXPECT_EQ(store.read_text("assets/textures/a.jpg"), std::nullopt);
    EXPECT_EQ(store.read_bytes("assets/textures/a.jpg"), bytes_of("\xff\xd8\xff\xe0"));
}

TEST_F(DirectoryStore, NamesAreTheServableFilesUnderAssets) {
    std::vector<std::string> names = AssetStore::from_directory(root_).names();
    std::sort(names.begin(), names.end());
    // readme.txt lies outside assets, and leak.yml and outdir lead outside the root, so none of
    // them is listed. The alias resolves inside the root and is listed.
    EXPECT_EQ(names, (std::vector<std::string>{"assets/scene.yml", "assets/shaders/deep/x.wgsl",
                                               "assets/textures/a.jpg",
                                               "assets/textures/alias.yml"}));
}

TEST_F(DirectoryStore, MissingFolderServesNothing) {
    // A root that does not exist gives an empty store, not an error.
    const AssetStore store = AssetStore::from_directory(base_.path() / "nowhere");
    EXPECT_TRUE(store.names().empty());
    EXPECT_FALSE(store.read_bytes("assets/scene.yml"));
}

// `lumox --assets .` in the repository: the working tree serves the same names as the build.
TEST(RepositoryDirectory, ServesTheWorkingTreeAssets) {
    const AssetStore store = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    const std::vector<std::string> names = store.names();
    for (const std::string& name : embedded_names()) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
        // Every built name is listed and reads back exactly as the file in the working tree.
        EXPECT_EQ(store.read_bytes(name), fixture_bytes(fs::path(LUMOX_SOURCE_DIR) / name));
    }
}

}  // namespace
