// Image decoding on tiny fixtures made with ImageMagick (tests/data/images): exact pixels for the
// lossless PNGs, flat colours within the JPEG's loss for the JPEGs, alpha 255 wherever the file
// has none, and nothing (and no output) for bytes that are no image we can decode.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/textures/image_decode.h"

namespace {

std::vector<uint8_t> fixture(const std::string& name) {
    const std::string path = std::string(LUMOX_SOURCE_DIR) + "/tests/data/images/" + name;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> pixel(const RgbaImage& image, uint32_t x, uint32_t y) {
    const auto at = image.pixels.begin() + static_cast<std::ptrdiff_t>((y * image.width + x) * 4);
    return {at, at + 4};
}

// The pixels the PNG fixtures were written from (see the values in tests/data/images/README).
std::vector<uint8_t> rgb_png_pixels() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 100),
                                     static_cast<uint8_t>(255 - x * 40 - y * 20), 255});
        }
    }
    return rgba;
}

std::vector<uint8_t> grey_png_pixels() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const auto v = static_cast<uint8_t>(x * 70 + y * 10);
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    }
    return rgba;
}

std::vector<uint8_t> rgba_png_pixels() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            rgba.insert(rgba.end(),
                        {200, static_cast<uint8_t>(10 + x * 30), static_cast<uint8_t>(90 + y * 50),
                         static_cast<uint8_t>(40 + x * 80 + y * 10)});
        }
    }
    return rgba;
}

TEST(DecodeImage, PngGivesTheExactPixelsWithAlpha255WhereTheFileHasNone) {
    struct Case {
        const char* file;
        uint32_t width;
        uint32_t height;
        std::vector<uint8_t> pixels;
    };
    const std::vector<Case> cases = {
        {"rgb.png", 5, 3, rgb_png_pixels()},
        {"grey.png", 4, 2, grey_png_pixels()},
        {"rgba.png", 3, 2, rgba_png_pixels()},  // alpha kept as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<RgbaImage> image = decode_image(fixture(c.file));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->pixels, c.pixels);
    }
}

TEST(DecodeImage, JpegGivesItsFlatColoursWithinTheCompressionLoss) {
    // Both fixtures are 16 x 8: the left half (200, 40, 40), the right half (30, 90, 220); the
    // greyscale one stores only the luma of those.
    constexpr int kTolerance = 8;
    struct Case {
        const char* file;
        bool grey;
    };
    for (const Case& c : {Case{"rgb.jpg", false}, Case{"grey.jpg", true},
                          Case{"rgb-progressive.jpg", false}, Case{"rgb-arithmetic.jpg", false}}) {
        SCOPED_TRACE(c.file);
        const std::optional<RgbaImage> image = decode_image(fixture(c.file));
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, 16u);
        ASSERT_EQ(image->height, 8u);
        ASSERT_EQ(image->pixels.size(), 16u * 8u * 4u);
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                const std::vector<uint8_t> p = pixel(*image, x, y);
                EXPECT_EQ(p[3], 255);
                if (c.grey) {
                    EXPECT_EQ(p[0], p[1]);
                    EXPECT_EQ(p[1], p[2]);
                    continue;
                }
                const std::vector<int> want = x < 8 ? std::vector<int>{200, 40, 40}
                                                    : std::vector<int>{30, 90, 220};
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k], kTolerance);
            }
        }
        if (c.grey) {
            // The two halves keep distinct grey levels (a decoder that dropped the data would
            // give one flat value).
            EXPECT_GT(std::abs(int{pixel(*image, 0, 0)[0]} - int{pixel(*image, 15, 0)[0]}), 10);
        }
    }
}

// Where a JPEG's last scan starts: its start-of-scan marker, and its entropy-coded data after the
// scan header.
struct LastScan {
    size_t marker = 0;
    size_t data = 0;
};

LastScan last_scan(const std::vector<uint8_t>& jpeg) {
    LastScan scan;
    for (size_t i = 0; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {  // start of scan, then its header length
            scan = {i, i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3])};
        }
    }
    EXPECT_NE(scan.data, 0u) << "no start-of-scan marker";
    return scan;
}

std::vector<uint8_t> first_bytes(const std::vector<uint8_t>& bytes, size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Some cameras and tools leave out the end-of-image marker; the picture is whole all the same.
TEST(DecodeImage, JpegWithoutItsEndMarkerGivesThePixelsOfTheWholeFile) {
    const std::vector<uint8_t> jpeg = fixture("rgb.jpg");
    const std::vector<uint8_t> progressive = fixture("rgb-progressive.jpg");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const std::vector<uint8_t>& whole;
    };
    const std::vector<Case> cases = {
        {"rgb-no-end.jpg", fixture("rgb-no-end.jpg"), jpeg},
        {"only the marker's first byte left", first_bytes(jpeg, jpeg.size() - 1), jpeg},
        {"progressive, after its last scan", first_bytes(progressive, progressive.size() - 2),
         progressive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<RgbaImage> want = decode_image(c.whole);
        const std::optional<RgbaImage> image = decode_image(c.bytes);
        ASSERT_TRUE(want.has_value());
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, want->width);
        EXPECT_EQ(image->height, want->height);
        EXPECT_EQ(image->pixels, want->pixels);
    }
}

TEST(DecodeImage, NonImagesAndDamagedImagesGiveNothingAndPrintNothing) {
    const std::vector<uint8_t> jpeg = fixture("rgb.jpg");
    const std::vector<uint8_t> progressive = fixture("rgb-progressive.jpg");
    const std::vector<uint8_t> arithmetic = fixture("rgb-arithmetic.jpg");
    const std::vector<uint8_t> png = fixture("rgb.png");
    const std::string text = "not an image at all, just words\n";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"the JPEG start marker alone", {0xFF, 0xD8, 0xFF}},
        {"the PNG signature alone", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"a JPEG cut inside its headers",
         std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        // libjpeg itself would fill the missing rows with grey and call it a success.
        {"a JPEG cut inside its scan data", first_bytes(jpeg, last_scan(jpeg).data + 2)},
        {"a JPEG without its last byte of scan data", first_bytes(jpeg, jpeg.size() - 3)},
        // Ends where a whole file without its end marker could: only the missing refinement
        // of the coefficients tells.
        {"a progressive JPEG cut before its last scan",
         first_bytes(progressive, last_scan(progressive).marker)},
        // Arithmetic decoding fills a cut scan with zeros and no warning.
        {"an arithmetic-coded JPEG cut inside its scan data",
         first_bytes(arithmetic, last_scan(arithmetic).data + 2)},
        {"a PNG cut before its end", std::vector<uint8_t>(png.begin(), png.end() - 20)},
        {"a PNG behind one stray byte", [&] {
             std::vector<uint8_t> shifted{0};
             shifted.insert(shifted.end(), png.begin(), png.end());
             return shifted;
         }()},
        // Four-channel JPEG: libjpeg has no conversion from CMYK to RGBA.
        {"a CMYK JPEG", fixture("cmyk.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const std::optional<RgbaImage> image = decode_image(c.bytes);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.has_value());
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
    }
}

}  // namespace
