/*
 * Writes the program's text to a C stream. On Windows, when the stream is a console, the UTF-8
 * text is converted to UTF-16 and written with WriteConsoleW. Otherwise the bytes go out unchanged
 * through fwrite. print_line builds on write_text by adding a line break and a flush.
 */
#include "main/base/console.h"

#include <string>

#if defined(_WIN32)
#include <io.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

#if defined(_WIN32)
// Writes to the console behind `stream`, if there is one; false for a file or a pipe.
bool write_console(std::string_view text, std::FILE* stream) {
    // _get_osfhandle gives the system handle behind the C stream. GetConsoleMode fails for a file
    // or a pipe, which sends those back to fwrite.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return false;
    std::fflush(stream);  // whatever the C run-time holds goes first
    const int size = static_cast<int>(text.size());
    // The first call, given no buffer, returns the UTF-16 length; the second fills a string of
    // that size.
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size,
                                                                   nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return true;
}
#endif

}  // namespace

void write_text(std::string_view text, std::FILE* stream) {
#if defined(_WIN32)
    if (write_console(text, stream)) return;
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

void print_line(std::string_view text, std::FILE* stream) {
    // The text and its break go out in one write, and the flush sends the line before anything
    // later on another stream.
    write_text(std::string(text) + '\n', stream);
    std::fflush(stream);
}
