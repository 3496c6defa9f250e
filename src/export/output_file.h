// A file the export writes under its temporary name. The name can be removed while the file is
// open and another thread is still writing to it: a process that must end without finishing
// its output (see InterruptGuard) takes the name away, and the data goes with the process.
// POSIX allows that for any open file; Windows only for files opened to share deletion, which is
// why the export opens its files here rather than through the C library, FFmpeg's file protocol
// or libsndfile.
//
// Names are std::filesystem::path, so Windows gets the UTF-16 name the user typed in UTF-8.
// One thread at a time uses a file; removing its name needs no access to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class OutputFile {
public:
    // Creates the file or empties an existing one. Throws ExportError naming it.
    explicit OutputFile(std::filesystem::path path);
    ~OutputFile();  // closes, ignoring errors: call close() to learn of them
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The non-throwing calls suit C libraries' callbacks; a failure keeps its reason in error().
    bool write(std::span<const std::uint8_t> bytes);         // all of them, or false
    std::int64_t read(std::span<std::uint8_t> bytes);        // bytes read, -1 on failure
    std::int64_t seek(std::int64_t offset, int whence);      // SEEK_SET/CUR/END; new position or -1
    std::int64_t size();                                     // -1 on failure
    const std::string& error() const { return error_; }
    int error_number() const { return error_number_; }  // the failure as an errno value

    // Writes everything or throws ExportError naming the file.
    void write_all(std::span<const std::uint8_t> bytes);
    // Closes the file; throws ExportError if the system reports the data was not all written.
    void close();

    const std::filesystem::path& path() const { return path_; }

private:
    void fail();  // keeps the system's reason for the last call's failure

    std::filesystem::path path_;
    std::string error_;
    int error_number_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
