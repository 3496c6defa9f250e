// Where exported frames go: a video file or a folder of PNG frames, each with its soundtrack.
// A sink writes under a temporary name and puts its output under the final name only in
// finish(), so a failed or abandoned export never leaves a file that looks complete.
//
// write() runs on the encoding thread, frames in order; finish() and the destructor run on the
// thread that made the sink, after the last write() returned. abandon() alone may run on any
// thread at any time, alongside the others.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// A failure of the export (a path that cannot be written, an encoder that refuses its
// settings); the message names the file or the library call and its reason.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seconds spent in each step of the export, summed over its frames.
struct StageSeconds {
    double render = 0.0;     // asking the source for frames
    double read_back = 0.0;  // waiting for and copying the pixels
    double convert = 0.0;    // colour conversion (RGB to YUV, or byte order for PNG)
    double encode = 0.0;     // compression, audio and writing
};

class FrameSink {
public:
    virtual ~FrameSink() = default;  // without finish(): removes what was written

    // `pixels` holds the frame in the format the sink was made for. Throws ExportError.
    virtual void write(std::int64_t frame, std::span<const std::uint8_t> pixels,
                       StageSeconds& seconds) = 0;

    // Ends the output after the last frame written and moves it to its final name.
    // Throws ExportError.
    virtual void finish() = 0;

    // Removes every unfinished file at once, for a process about to end without finishing (see
    // InterruptGuard): the sink's other calls may be running on other threads, and nothing but
    // the end of the process follows. Files already under their final names stay. Returns
    // whether finish() had already put the whole output under its final name, so the last line
    // can say what is on disk.
    virtual bool abandon() = 0;
};
