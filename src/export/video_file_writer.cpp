#include "export/video_file_writer.h"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "export/ffmpeg_log.h"
#include "main/base/utf8_path.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kIoBufferBytes = 1 << 16;

// FFmpeg's writer over our own file (see OutputFile for why not FFmpeg's file protocol).
int write_packet(void* opaque, std::uint8_t* bytes, int size) {
    auto& file = *static_cast<OutputFile*>(opaque);
    return file.write({bytes, static_cast<std::size_t>(size)}) ? size : AVERROR(file.error_number());
}

std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
    auto& file = *static_cast<OutputFile*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) return file.size();
    const std::int64_t position = file.seek(offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(file.error_number()) : position;
}

}  // namespace

void VideoFileWriter::MuxerFree::operator()(AVFormatContext* muxer) const {
    muxer->pb = nullptr;  // the writer's own, freed after the muxer
    avformat_free_context(muxer);
}

VideoFileWriter::VideoFileWriter(const Settings& settings, Sound& music)
    : settings_(settings),
      partial_(std::filesystem::path(settings.target) += ".part"),
      soundtrack_(music, settings.first_frame, settings.fps) {
    std::error_code error;
    if (std::filesystem::is_directory(settings.target, error)) {
        throw ExportError(
            fmt::format("Cannot write '{}': it is a folder", utf8_from_path(settings.target)));
    }
    try {
        open();
    } catch (...) {
        discard();
        throw;
    }
}

void VideoFileWriter::open() {
    route_ffmpeg_log_to_logger();

    const char* container = settings_.kind == ExportKind::mkv ? "matroska" : "mp4";
    AVFormatContext* muxer = nullptr;
    const std::string partial_name = utf8_from_path(partial_);
    int status =
        avformat_alloc_output_context2(&muxer, nullptr, container, partial_name.c_str());
    if (status < 0 || muxer == nullptr) {
        throw ExportError(fmt::format("FFmpeg cannot write {}: {}", container, av_error_text(status)));
    }
    muxer_.reset(muxer);

    // The file first: an unwritable path is the likeliest mistake and the cheapest to find.
    file_.emplace(partial_);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) throw ExportError("FFmpeg cannot allocate its output buffer");
    io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, &*file_, nullptr, &write_packet,
                                 &seek_file));
    if (!io_) {
        av_free(buffer);
        throw ExportError("FFmpeg cannot make its output context");
    }
    muxer->pb = io_.get();
    video_.emplace(muxer, settings_.format, settings_.fps, settings_.crf);
    audio_.emplace(muxer, soundtrack_.format());
    status = avformat_write_header(muxer, nullptr);
    if (status < 0) {
        throw ExportError(fmt::format("Writing the header of '{}' failed: {}", partial_name,
                                      av_error_text(status)));
    }
}

VideoFileWriter::~VideoFileWriter() {
    if (!finished_) discard();
}

void VideoFileWriter::discard() {
    audio_.reset();
    video_.reset();
    muxer_.reset();
    io_.reset();
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
}

void VideoFileWriter::write(std::int64_t frame, std::span<const std::uint8_t> pixels,
                            StageSeconds& seconds) {
    const Clock::time_point start = Clock::now();
    video_->convert(pixels);
    const Clock::time_point converted = Clock::now();
    seconds.convert += std::chrono::duration<double>(converted - start).count();

    video_->encode(frame - settings_.first_frame);
    soundtrack_.read_frame(frame, samples_);
    audio_->add(samples_);
    frames_written_ += 1;
    seconds.encode += seconds_since(converted);
}

void VideoFileWriter::finish() {
    video_->finish();
    const int rate = audio_->sample_rate();
    const std::int64_t first = settings_.first_frame;
    audio_->finish(audio_frame_at(first + frames_written_, settings_.fps, rate) -
                   audio_frame_at(first, settings_.fps, rate));

    int status = av_write_trailer(muxer_.get());
    if (status >= 0) {
        avio_flush(io_.get());
        status = io_->error;
    }
    if (status < 0) {
        throw ExportError(fmt::format("Finishing '{}' failed: {}", utf8_from_path(partial_),
                                      av_error_text(status)));
    }
    file_->close();
    std::error_code error;
    std::filesystem::rename(partial_, settings_.target, error);
    if (error) {
        throw ExportError(fmt::format("Cannot rename '{}' to '{}': {}", utf8_from_path(partial_),
                                      utf8_from_path(settings_.target), error.message()));
    }
    finished_ = true;
}

bool VideoFileWriter::abandon() {
    // Only the name goes: the threads still writing to the open file cannot be stopped, and
    // their writes to a file without a name are harmless (OutputFile allows it on Windows too).
    // After finish()'s rename there is nothing to remove, so the race with it ends either way
    // without a ".part". The ".part" exists from the constructor on and only that rename or
    // this removal takes it away, so finding none means the file is whole under its name.
    std::error_code error;
    const bool removed = std::filesystem::remove(partial_, error);
    return !removed && !error;
}
