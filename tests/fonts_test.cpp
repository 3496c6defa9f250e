// Font set-up failures: a missing file, and data that is not a font, each stop the program
// with a message naming the font; both files are read before either is parsed, so a missing
// second font is reported even when the first one is damaged.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "engine/text/fonts.h"
#include "engine/text/freetype_error.h"
#include "main/base/content_error.h"
#include "main/store/asset_store.h"

namespace {

namespace fs = std::filesystem;

// Absent leaves no file at that path, Valid copies the shipped font from the source tree, Garbage
// writes plain text, and Truncated copies the shipped font and keeps only its first 64 bytes.
enum class FontFile { Absent, Valid, Garbage, Truncated };

class FontsTest : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Each test gets a folder named after itself under gtest's temporary directory, and
        // anything left there by an earlier run is removed first.
        root_ = fs::path(testing::TempDir()) /
                ("lumox_fonts_" + std::string(testing::UnitTest::GetInstance()
                                                  ->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Both files are rewritten before the store is built, so each loop case sees exactly its own
    // pair of files and nothing from the previous case.
    AssetStore store_with(FontFile square, FontFile pixelary) {
        put("assets/square.otf", square);
        put("assets/pixelary.ttf", pixelary);
        return AssetStore::from_directory(root_);
    }

private:
    void put(const std::string& name, FontFile kind) {
        const fs::path target = root_ / name;
        // Removing first makes Absent really absent when an earlier case in the same loop had
        // written this file.
        fs::remove(target);
        if (kind == FontFile::Absent) return;
        std::string bytes;
        if (kind == FontFile::Garbage) {
            bytes = "this is not a font at all, just some text in a file";
        } else {
            // Valid and Truncated read the real font at the same relative path, so the store's
            // names match the shipped ones.
            std::ifstream in(fs::path(LUMOX_SOURCE_DIR) / name, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // Keeping only the first 64 bytes leaves the start of a real font, so the parser fails
            // further in than it does on the Garbage text.
            if (kind == FontFile::Truncated) bytes.resize(64);  // the table directory is cut off
        }
        std::ofstream(target, std::ios::binary) << bytes;
    }

    fs::path root_;
};

// regex_match must match the whole of what(). The ".+" after the colon requires some non-empty
// reason from the parser after the fixed text.
TEST_F(FontsTest, EachFailureIsReportedWithItsMessage) {
    struct Case {
        const char* what;
        FontFile square, pixelary;
        const char* message;  // a regular expression
    };
    const std::vector<Case> cases = {
        {"no fonts", FontFile::Absent, FontFile::Absent,
         "Font file assets/square\\.otf not found"},
        {"second font missing", FontFile::Valid, FontFile::Absent,
         "Font file assets/pixelary\\.ttf not found"},
        {"second missing, first damaged", FontFile::Garbage, FontFile::Absent,
         "Font file assets/pixelary\\.ttf not found"},
        {"first not a font", FontFile::Garbage, FontFile::Valid,
         "Font file assets/square\\.otf is not a valid font: .+"},
        {"first truncated", FontFile::Truncated, FontFile::Valid,
         "Font file assets/square\\.otf is not a valid font: .+"},
        {"second truncated", FontFile::Valid, FontFile::Truncated,
         "Font file assets/pixelary\\.ttf is not a valid font: .+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AssetStore store = store_with(c.square, c.pixelary);
        // Returning normally is recorded as a failure. An exception other than ContentError is not
        // caught here and ends the test as a failure.
        try {
            load_fonts(store);
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& error) {
            EXPECT_TRUE(std::regex_match(error.what(), std::regex(c.message))) << error.what();
        }
    }
}

TEST_F(FontsTest, ValidFilesLoadInTheirFixedOrder) {
    // Index 0 must be square.otf and index 1 pixelary.ttf, whatever order the files were written
    // in.
    const std::vector<Font> fonts = load_fonts(store_with(FontFile::Valid, FontFile::Valid));
    ASSERT_EQ(fonts.size(), 2u);
    // square.otf has CFF outlines, pixelary.ttf TrueType ones: both kinds parse.
    EXPECT_STREQ(fonts[0].ft_face()->family_name, "Square");
    EXPECT_STREQ(fonts[1].ft_face()->family_name, "Pixelary");
    // The ascender must lie above the descender, which fails if either value is zero for both or
    // read from the wrong table.
    EXPECT_GT(fonts[0].metrics().ascender, fonts[0].metrics().descender);
    EXPECT_GT(fonts[1].metrics().ascender, fonts[1].metrics().descender);
}

// FreeType's own error strings are compiled out in Debian's build; ours come from its error list.
TEST(FreetypeErrorTest, CodesAreDescribedInWords) {
    struct Case {
        int error;
        const char* expected;
    };
    // The two known codes give words followed by their number. 0x7fff is not a known code, so only
    // the number is given.
    const Case cases[] = {
        {FT_Err_Unknown_File_Format, "unknown file format (FreeType error 2)"},
        {FT_Err_Invalid_Stream_Operation, "invalid stream operation (FreeType error 85)"},
        {0x7fff, "FreeType error 32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(describe_freetype_error(c.error), c.expected);
    }
}

}  // namespace
