// A video file of the exported frames: H.264 and AAC in MP4 or Matroska, written under
// "<target>.part" and renamed to the target by finish(). In MP4 frame k is stamped at exactly
// k / fps; Matroska keeps times to the millisecond, as that container does.
//
// Owns the container, both tracks and the soundtrack reader; borrows the music. write() runs on
// the encoding thread, the rest on the thread that made the writer (never at the same time),
// except abandon(), which may run on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "export/aac_track.h"
#include "export/export_request.h"
#include "export/frame_sink.h"
#include "export/frame_source.h"
#include "export/h264_track.h"
#include "export/output_file.h"
#include "export/soundtrack_reader.h"

class VideoFileWriter final : public FrameSink {
public:
    struct Settings {
        std::filesystem::path target;
        ExportKind kind = ExportKind::mp4;  // mp4 or mkv
        FrameFormat format;
        std::uint32_t fps = kDefaultExportFps;
        int crf = kDefaultExportCrf;
        std::int64_t first_frame = 0;  // the demo frame that becomes the file's frame 0
    };

    // Opens "<target>.part" and writes the container's header. Throws ExportError.
    VideoFileWriter(const Settings& settings, Sound& music);
    ~VideoFileWriter() override;

    void write(std::int64_t frame, std::span<const std::uint8_t> pixels,
               StageSeconds& seconds) override;
    void finish() override;
    bool abandon() override;

private:
    void open();
    void discard();

    struct MuxerFree {
        void operator()(AVFormatContext* muxer) const;
    };

    Settings settings_;
    std::filesystem::path partial_;
    // The file, FFmpeg's writer into it and the muxer, in the order they must be made and the
    // reverse of the order they must go.
    std::optional<OutputFile> file_;
    AvIoContextPtr io_;
    std::unique_ptr<AVFormatContext, MuxerFree> muxer_;
    std::optional<H264Track> video_;
    std::optional<AacTrack> audio_;
    SoundtrackReader soundtrack_;
    std::vector<float> samples_;
    std::int64_t frames_written_ = 0;
    bool finished_ = false;
};
