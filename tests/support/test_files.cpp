/*
 * Holds the file helpers for tests, built on read_file_bytes and std::filesystem. A fixture read
 * that fails records a gtest failure and returns empty rather than throwing, and writes create the
 * parent folders first. TempFolder empties and creates its uniquely named folder in the
 * constructor and deletes it in the destructor.
 */
#include "support/test_files.h"

#include <fstream>
#include <system_error>

#include <unistd.h>

#include <gtest/gtest.h>

#include "main/base/file_bytes.h"

std::vector<std::uint8_t> fixture_bytes(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) {
        // ADD_FAILURE marks the test failed but lets it run on, so callers still get a usable
        // empty vector.
        ADD_FAILURE() << "cannot read the fixture " << path;
        return {};
    }
    return std::move(*bytes);
}

std::string fixture_text(const std::filesystem::path& path) {
    // Inherits the failure report, giving an empty string when the file cannot be read.
    const std::vector<std::uint8_t> bytes = fixture_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_text_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TempFolder::TempFolder() {
    static int made = 0;  // two folders alive in one test still differ
    // The counter is shared by the whole process, so two folders made in one test get different
    // numbers.
    std::string name = "lumox_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += std::string("_") + test->test_suite_name() + "_" + test->name();
    }
    // Parameterised tests carry a "/" in their names.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    // Clears anything a crashed earlier run with the same name left, so the folder starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
