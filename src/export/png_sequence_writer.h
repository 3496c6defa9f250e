// A folder of the exported frames as PNG files, "frame_000120.png" for demo frame 120 (so the
// number times 1 / fps is the frame's demo time), and "soundtrack.wav": the music from the first
// frame's demo time to the end of the last frame written, 32-bit float at the music's own rate
// and channel count, sample for sample what the decoder produced.
//
// Each file is written under a ".part" name and renamed once complete; the soundtrack only by
// finish(), so an export that failed leaves no soundtrack.wav behind. The folder is created if
// missing.
//
// Owns the open sound file and the soundtrack reader; borrows the music. write() runs on the
// encoding thread, the rest on the thread that made the writer (never at the same time), except
// abandon(), which may run on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "export/frame_sink.h"
#include "export/frame_source.h"
#include "export/output_file.h"
#include "export/soundtrack_reader.h"

struct sf_private_tag;  // libsndfile's SNDFILE

class PngSequenceWriter final : public FrameSink {
public:
    // Creates the folder and opens the soundtrack's ".part" file. Throws ExportError.
    PngSequenceWriter(std::filesystem::path folder, FrameFormat format, std::uint32_t fps,
                      std::int64_t first_frame, Sound& music);
    ~PngSequenceWriter() override;

    static std::string frame_name(std::int64_t frame);
    static constexpr const char* kSoundtrackName = "soundtrack.wav";

    void write(std::int64_t frame, std::span<const std::uint8_t> pixels,
               StageSeconds& seconds) override;
    void finish() override;
    bool abandon() override;

private:
    void close_sound();
    // The file's own reason for a failed write, else libsndfile's.
    std::string sound_error(const char* library_reason) const;

    std::filesystem::path folder_;
    FrameFormat format_;
    SoundtrackReader soundtrack_;
    std::filesystem::path sound_partial_;
    std::optional<OutputFile> sound_file_;  // libsndfile writes through it, and goes first
    sf_private_tag* sound_ = nullptr;
    std::vector<std::uint8_t> rgba_;  // the frame in PNG's byte order
    std::vector<std::uint8_t> png_;   // one compressed file
    std::vector<float> samples_;
    bool finished_ = false;
    // Held while a frame's ".part" exists, so abandon() never misses one; abandoned_ then stops
    // the frames after it.
    std::mutex frame_files_;
    bool abandoned_ = false;
};
