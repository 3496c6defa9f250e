// What `--export` asks for, and the pure arithmetic that turns it into frames and samples.
// No I/O: the command line fills an ExportRequest, the export itself checks the paths.
//
// Frame n shows demo time n / fps. A range [from, to) in seconds covers the frames whose time
// falls inside it, so a 2-second range always holds exactly 2 x fps frames. The written file
// starts at zero: its frame k is demo frame first + k, and its audio starts at demo time
// first / fps, so what is heard with each frame is the music at that frame's demo time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::uint32_t kDefaultExportFps = 60;
inline constexpr std::uint32_t kMaxExportFps = 240;
inline constexpr int kDefaultExportCrf = 18;
inline constexpr int kMaxExportCrf = 51;  // x264's range for 8-bit video is 0 (lossless) to 51

enum class ExportKind { mp4, mkv, png_sequence };

struct ExportRequest {
    // A file ending in .mp4 or .mkv, or a folder ending in '/' (or a backslash on Windows).
    std::string target;
    ExportKind kind = ExportKind::mp4;
    std::uint32_t fps = kDefaultExportFps;
    std::optional<double> from_seconds;  // absent: 0
    std::optional<double> to_seconds;    // absent: the end of the demo's last phase
    int crf = kDefaultExportCrf;         // video only
};

// The kind a target names: a trailing '/' is a folder of PNG frames, otherwise the extension
// decides (case-insensitive). Nothing for any other name.
std::optional<ExportKind> export_kind(std::string_view target);

// Parses a time in seconds for --from and --to: plain decimal ("12", "1.5", ".5"), 0 or more,
// finite. No sign, exponent or spaces.
std::optional<double> parse_export_seconds(std::string_view text);

// Frames [first, end) of an export.
struct FrameRange {
    std::int64_t first = 0;
    std::int64_t end = 0;

    std::int64_t count() const { return end - first; }
};

// The frames whose demo time n / fps lies in [from, to). Times that are a whole number of frames
// (1.1 s at 60 fps is frame 66) land on that frame, whatever the rounding of the product.
FrameRange frame_range(double from_seconds, double to_seconds, std::uint32_t fps);

// The index of the first audio frame (one sample per channel) at or after the start of video
// frame `frame`: floor(frame x sample_rate / fps), exact in integers. Consecutive video frames
// therefore get consecutive, gap-free runs of samples.
std::int64_t audio_frame_at(std::int64_t frame, std::uint32_t fps, int sample_rate);
