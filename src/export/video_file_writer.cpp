#include "export/video_file_writer.h"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "export/ffmpeg_log.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

void VideoFileWriter::MuxerFree::operator()(AVFormatContext* muxer) const {
    if (muxer->pb != nullptr) avio_closep(&muxer->pb);
    avformat_free_context(muxer);
}

VideoFileWriter::VideoFileWriter(const Settings& settings, Sound& music)
    : settings_(settings),
      partial_(settings.target.string() + ".part"),
      soundtrack_(music, settings.first_frame, settings.fps) {
    std::error_code error;
    if (std::filesystem::is_directory(settings.target, error)) {
        throw ExportError(fmt::format("Cannot write '{}': it is a folder", settings.target.string()));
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
    int status = avformat_alloc_output_context2(&muxer, nullptr, container, partial_.c_str());
    if (status < 0 || muxer == nullptr) {
        throw ExportError(fmt::format("FFmpeg cannot write {}: {}", container, av_error_text(status)));
    }
    muxer_.reset(muxer);

    // The file first: an unwritable path is the likeliest mistake and the cheapest to find.
    status = avio_open(&muxer->pb, partial_.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) {
        throw ExportError(fmt::format("Cannot write '{}': {}", partial_.string(), av_error_text(status)));
    }
    video_.emplace(muxer, settings_.format, settings_.fps, settings_.crf);
    audio_.emplace(muxer, soundtrack_.format());
    status = avformat_write_header(muxer, nullptr);
    if (status < 0) {
        throw ExportError(fmt::format("Writing the header of '{}' failed: {}", partial_.string(),
                                      av_error_text(status)));
    }
}

VideoFileWriter::~VideoFileWriter() {
    if (!finished_) discard();
}

void VideoFileWriter::discard() {
    // Close before removing: the muxer may still hold the file open.
    audio_.reset();
    video_.reset();
    muxer_.reset();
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
    if (status < 0) {
        throw ExportError(fmt::format("Finishing '{}' failed: {}", partial_.string(),
                                      av_error_text(status)));
    }
    status = avio_closep(&muxer_->pb);
    if (status < 0) {
        throw ExportError(fmt::format("Closing '{}' failed: {}", partial_.string(),
                                      av_error_text(status)));
    }
    std::error_code error;
    std::filesystem::rename(partial_, settings_.target, error);
    if (error) {
        throw ExportError(fmt::format("Cannot rename '{}' to '{}': {}", partial_.string(),
                                      settings_.target.string(), error.message()));
    }
    finished_ = true;
}

void VideoFileWriter::abandon() {
    // Only the name goes: the threads still writing to the open file cannot be stopped, and on
    // POSIX their writes to a removed file are harmless. After finish()'s rename there is
    // nothing to remove, so the race with it ends either way without a ".part".
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
}
