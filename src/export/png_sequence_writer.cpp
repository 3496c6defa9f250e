/*
 * Writes each frame as its own PNG file, and the soundtrack as one float WAV through libsndfile,
 * whose file access goes through the callbacks here to an OutputFile. write() turns BGRA into RGBA
 * if needed and compresses into png_. Then, holding frame_files_, it writes the whole file unless
 * abandon() has run, and only after that appends the frame's samples. finish() closes libsndfile
 * and the file and renames the ".part"; if finish() has not completed, the destructor closes both
 * and removes the ".part" instead.
 */
#include "export/png_sequence_writer.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>
#include <sndfile.h>
#include <stb_image_write.h>

#include "export/whole_file.h"
#include "main/base/utf8_path.h"

namespace {

using Clock = std::chrono::steady_clock;

// libsndfile's file access, over our own file (see OutputFile for why not libsndfile's).
OutputFile& file_of(void* user) { return *static_cast<OutputFile*>(user); }
// A failed size() reaches libsndfile as a length of -1.
sf_count_t file_length(void* user) { return file_of(user).size(); }
sf_count_t file_seek(sf_count_t offset, int whence, void* user) {
    return file_of(user).seek(offset, whence);
}
sf_count_t file_read(void* bytes, sf_count_t count, void* user) {
    return file_of(user).read({static_cast<std::uint8_t*>(bytes), static_cast<std::size_t>(count)});
}
// write() is all or nothing, so a failure reports 0 bytes written, and the reason stays in the
// file for sound_error().
sf_count_t file_write(const void* bytes, sf_count_t count, void* user) {
    const bool written = file_of(user).write(
        {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(count)});
    return written ? count : 0;
}
// Seeking by zero from the current position leaves it unchanged and returns it.
sf_count_t file_tell(void* user) { return file_of(user).seek(0, SEEK_CUR); }

// stb hands the compressed PNG out in pieces; appending each one leaves the whole file in png_.
void append_bytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

// sound_partial_ is built from folder_, which works only because folder_ is declared, and so
// initialised, before it.
PngSequenceWriter::PngSequenceWriter(std::filesystem::path folder, FrameFormat format,
                                     std::uint32_t fps, std::int64_t first_frame, Sound& music)
    : folder_(std::move(folder)),
      format_(format),
      soundtrack_(music, first_frame, fps),
      sound_partial_(folder_ / (std::string(kSoundtrackName) + ".part")) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // If create_directories reports no error but the path is not a folder, the message says a file
    // has that name.
    if (error || !std::filesystem::is_directory(folder_, error)) {
        throw ExportError(fmt::format("Cannot make the folder '{}': {}", utf8_from_path(folder_),
                                      error ? error.message() : "a file has that name"));
    }
    SF_INFO info{};
    info.samplerate = soundtrack_.format().sample_rate;
    info.channels = soundtrack_.format().channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // libsndfile's callbacks receive this file's address; being held in an optional member, the
    // file keeps that address for the writer's life.
    sound_file_.emplace(sound_partial_);
    // libsndfile keeps a copy of the table.
    SF_VIRTUAL_IO file_access{&file_length, &file_seek, &file_read, &file_write, &file_tell};
    sound_ = sf_open_virtual(&file_access, SFM_WRITE, &info, &*sound_file_);
    if (sound_ == nullptr) {
        // The reason is taken before the file is reset, since sound_error() reads it from the
        // file; then the ".part" is removed.
        const std::string reason = sound_error(sf_strerror(nullptr));
        sound_file_.reset();
        std::error_code ignored;
        std::filesystem::remove(sound_partial_, ignored);
        throw ExportError(fmt::format("Cannot write '{}': {}", utf8_from_path(sound_partial_),
                                      reason));
    }
    // Sized once for a full frame and used only when the pixels must be reordered.
    rgba_.resize(format.frame_bytes());
}

PngSequenceWriter::~PngSequenceWriter() {
    // Otherwise libsndfile is closed before the file it writes through, and the unfinished ".part"
    // is removed.
    if (finished_) return;
    close_sound();
    std::error_code ignored;
    std::filesystem::remove(sound_partial_, ignored);
}

std::string PngSequenceWriter::frame_name(std::int64_t frame) {
    // Zero-padded to six digits: frame 120 gives "frame_000120.png".
    return fmt::format("frame_{:06d}.png", frame);
}

std::string PngSequenceWriter::sound_error(const char* library_reason) const {
    // libsndfile knows only that a write failed; the file knows why.
    if (sound_file_ && !sound_file_->error().empty()) return sound_file_->error();
    return library_reason;
}

void PngSequenceWriter::close_sound() {
    // sf_close may still write through the file's callbacks, so the file is reset only after it.
    if (sound_ != nullptr) sf_close(sound_);
    sound_ = nullptr;
    sound_file_.reset();
}

void PngSequenceWriter::write(std::int64_t frame, std::span<const std::uint8_t> pixels,
                              StageSeconds& seconds) {
    const Clock::time_point start = Clock::now();
    const std::uint8_t* rgba = pixels.data();
    if (format_.order == PixelOrder::bgra) {
        // Swaps bytes 0 and 2 of each 4-byte pixel: B, G, R, A = 10, 20, 30, 255 becomes 30, 20,
        // 10, 255. Every other order is passed to stb unchanged.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            rgba_[i] = pixels[i + 2];
            rgba_[i + 1] = pixels[i + 1];
            rgba_[i + 2] = pixels[i];
            rgba_[i + 3] = pixels[i + 3];
        }
        rgba = rgba_.data();
    }
    const Clock::time_point converted = Clock::now();
    seconds.convert += std::chrono::duration<double>(converted - start).count();

    // Cleared but not freed, so its capacity is reused from frame to frame.
    png_.clear();
    if (stbi_write_png_to_func(&append_bytes, &png_, static_cast<int>(format_.width),
                               static_cast<int>(format_.height), 4, rgba,
                               static_cast<int>(format_.row_bytes())) == 0) {
        throw ExportError(fmt::format("Compressing frame {} as PNG failed", frame));
    }
    {
        // The lock is held through the whole file write, so abandon() waits for it to finish. Once
        // abandoned_ is set, the return also skips this frame's sound.
        const std::lock_guard lock(frame_files_);
        if (abandoned_) return;  // the process is ending: no new file
        write_whole_file(folder_ / frame_name(frame), png_);
    }

    soundtrack_.read_frame(frame, samples_);
    // Interleaved samples divided by channels gives audio frames: 1600 stereo samples make 800.
    const auto count = static_cast<sf_count_t>(samples_.size() /
                                               static_cast<std::size_t>(soundtrack_.format().channels));
    if (sf_writef_float(sound_, samples_.data(), count) != count) {
        throw ExportError(fmt::format("Cannot write '{}': {}", utf8_from_path(sound_partial_),
                                      sound_error(sf_strerror(sound_))));
    }
    seconds.encode += std::chrono::duration<double>(Clock::now() - converted).count();
}

void PngSequenceWriter::finish() {
    // sf_close writes the final chunk sizes; its status is the only report of a failed flush.
    const int status = sf_close(sound_);
    // Cleared at once, so the destructor never closes libsndfile a second time, even when this
    // throws.
    sound_ = nullptr;
    const std::filesystem::path target = folder_ / kSoundtrackName;
    if (status != 0) {
        throw ExportError(fmt::format("Cannot finish '{}': {}", utf8_from_path(sound_partial_),
                                      sound_error(sf_error_number(status))));
    }
    // The close may throw if data was lost, and comes before the rename. finished_ stays false on
    // any throw, so the destructor removes the ".part".
    sound_file_->close();
    std::error_code error;
    std::filesystem::rename(sound_partial_, target, error);
    if (error) {
        throw ExportError(fmt::format("Cannot rename '{}': {}", utf8_from_path(sound_partial_),
                                      error.message()));
    }
    finished_ = true;
}

bool PngSequenceWriter::abandon() {
    // Taking the lock lets a frame's file that is being written complete first, and stops every
    // later one.
    const std::lock_guard lock(frame_files_);
    abandoned_ = true;
    // The open sound file is still written to by the encoding thread; that is harmless once its
    // name is gone (OutputFile allows it on Windows too). As for a video, no ".part" left means
    // finish() renamed it: the soundtrack matches the frames written.
    std::error_code error;
    const bool removed = std::filesystem::remove(sound_partial_, error);
    // True only when there was no ".part" and no error: finish() had already renamed it.
    return !removed && !error;
}
