// The export's progress on the console: on a terminal one line redrawn in place ("\r") at most
// ten times a second; elsewhere (a pipe, a log file) a plain line every few seconds, so logs stay
// readable. Called from the thread that runs the export.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class ProgressStyle { bar, log };

// bar: "[###.....................] 120/7200 frames  45.3 fps  elapsed 0:02  remaining 2:36"
// log: "Exported 120/7200 frames (2%), 45.3 fps, elapsed 0:02, remaining 2:36"
// The speed and remaining time read "--" until a frame is done.
std::string progress_line(std::int64_t done, std::int64_t total, double elapsed_seconds,
                          ProgressStyle style);

// 0:07, 12:34, 1:02:03.
std::string clock_text(double seconds);

class ExportProgress {
public:
    ExportProgress(std::FILE* stream, bool terminal, std::int64_t total);

    // Shows `done` frames of the total after `elapsed_seconds`, unless the last update was too
    // recent to be worth the output.
    void update(std::int64_t done, double elapsed_seconds);
    // The final state, always shown, and the end of the in-place line.
    void end(std::int64_t done, double elapsed_seconds);

private:
    void show(std::int64_t done, double elapsed_seconds);

    std::FILE* stream_;
    bool terminal_;
    std::int64_t total_;
    double last_shown_seconds_ = -1e9;
    std::size_t last_width_ = 0;  // of the in-place line, so a shorter one clears its tail
};
