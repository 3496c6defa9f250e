// Files for tests: reading the fixtures a test depends on, and a private folder on disk that
// disappears with the test.
//
// A missing fixture fails the current test (naming the file) instead of silently reading as
// empty. Single-threaded, like the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a fixture; empty, with a test failure, when it cannot be read.
std::vector<std::uint8_t> fixture_bytes(const std::filesystem::path& path);
// The same as text.
std::string fixture_text(const std::filesystem::path& path);

// Writes `text` to `path`, creating its folders.
void write_text_file(const std::filesystem::path& path, std::string_view text);

// A fresh, empty folder under the system's temporary folder, removed with everything in it when
// the object goes. Its name carries the process id, a count and the running test's name, so
// parallel test programs and repeated tests never share one.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
