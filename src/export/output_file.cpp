/*
 * Opens, writes, reads, seeks and closes the export's files through the system's own calls, with
 * one implementation over a Windows handle and one over a POSIX descriptor, chosen at compile
 * time. Each non-throwing call that fails runs fail(), which keeps the system's message in error_
 * and an errno value in error_number_. C libraries' callbacks can then return just a status, while
 * the writer builds an ExportError from the kept reason. The constructor and close() throw
 * directly; write_all() is the throwing form of write().
 */
#include "export/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "export/frame_sink.h"
#include "main/base/utf8_path.h"

#ifdef _WIN32

// CREATE_ALWAYS creates the file or empties an existing one, like O_TRUNC on POSIX. Read access is
// requested because read() is part of the interface.
OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
    // FILE_SHARE_DELETE is the point: it lets the name go while the file is still open.
    HANDLE handle = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail();
        throw ExportError(fmt::format("Cannot write '{}': {}", utf8_from_path(path_), error_));
    }
    handle_ = handle;
}

OutputFile::~OutputFile() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

// Only the two disk-full codes become ENOSPC and every other code becomes EIO, so error_number_
// always holds an errno value. The message keeps the Windows code's own wording.
void OutputFile::fail() {
    const DWORD code = GetLastError();
    error_ = std::system_category().message(static_cast<int>(code));
    error_number_ = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so the span goes out in pieces of at most 1 << 30 bytes;
        // a 3 GiB span takes three calls. A call that writes nothing counts as a failure, because
        // the loop would otherwise never advance.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (WriteFile(handle_, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) {
            fail();
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

std::int64_t OutputFile::read(std::span<std::uint8_t> bytes) {
    // At most 1 << 30 bytes are read per call, and fewer may come back; 0 means end of file.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD got = 0;
    if (ReadFile(handle_, bytes.data(), chunk, &got, nullptr) == 0) {
        fail();
        return -1;
    }
    return got;
}

std::int64_t OutputFile::seek(std::int64_t offset, int whence) {
    // Maps C's whence to Windows' move methods; any value other than SEEK_CUR or SEEK_END counts
    // as SEEK_SET.
    const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (SetFilePointerEx(handle_, distance, &position, method) == 0) {
        fail();
        return -1;
    }
    return position.QuadPart;
}

std::int64_t OutputFile::size() {
    LARGE_INTEGER bytes{};
    if (GetFileSizeEx(handle_, &bytes) == 0) {
        fail();
        return -1;
    }
    return bytes.QuadPart;
}

void OutputFile::close() {
    // The handle is taken out before closing, so a second close() or the destructor does nothing,
    // even when this close throws.
    HANDLE handle = std::exchange(handle_, nullptr);
    if (handle == nullptr) return;
    if (CloseHandle(handle) == 0) {
        fail();
        throw ExportError(fmt::format("Closing '{}' failed: {}", utf8_from_path(path_), error_));
    }
}

#else

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
    // Mode 0666 is narrowed by the process's umask. O_TRUNC empties an existing file.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail();
        throw ExportError(fmt::format("Cannot write '{}': {}", utf8_from_path(path_), error_));
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::fail() {
    // errno must still be the failing call's, so every caller runs fail() right after that call
    // and before anything else that could change errno.
    error_number_ = errno;
    error_ = std::generic_category().message(errno);
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        // Interrupted writes are retried, and partial writes advance the span and loop. A write of
        // zero bytes sets EIO so that fail() keeps a real reason.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            fail();
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

std::int64_t OutputFile::read(std::span<std::uint8_t> bytes) {
    for (;;) {
        // Returns 0 at end of file; only EINTR is retried.
        const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
        if (n >= 0) return n;
        if (errno != EINTR) {
            fail();
            return -1;
        }
    }
}

std::int64_t OutputFile::seek(std::int64_t offset, int whence) {
    // whence passes straight to lseek, whose -1 on failure is returned as is after fail().
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) fail();
    return position;
}

std::int64_t OutputFile::size() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        fail();
        return -1;
    }
    return info.st_size;
}

void OutputFile::close() {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0) return;
    // A full disk or a network file system may report a lost write only here.
    if (::close(fd) != 0 && errno != EINTR) {
        fail();
        throw ExportError(fmt::format("Closing '{}' failed: {}", utf8_from_path(path_), error_));
    }
}

#endif

// For callers that are not C callbacks: the status of write() becomes an exception naming the
// file.
void OutputFile::write_all(std::span<const std::uint8_t> bytes) {
    if (!write(bytes)) {
        throw ExportError(fmt::format("Cannot write '{}': {}", utf8_from_path(path_), error_));
    }
}
