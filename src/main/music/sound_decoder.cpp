/*
 * Decodes sound from the decoder's own byte vector through libsndfile. SoundDecoderIo supplies the
 * virtual I/O callbacks, which read and move offset_ within bytes_. open builds the decoder and
 * opens libsndfile on those callbacks, passing the decoder's address as their user pointer, so the
 * decoder must stay at one address while file_ is open. read pulls float frames and marks the end
 * at the first short read; seek_to moves libsndfile's position and clears that mark.
 */
#include "main/music/sound_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sndfile.h>
#include <spdlog/spdlog.h>

// libsndfile's virtual I/O over the decoder's own byte vector: the data is never copied again
// and never touches the disk.
struct SoundDecoderIo {
    static SoundDecoder& self(void* user) { return *static_cast<SoundDecoder*>(user); }

    static sf_count_t length(void* user) {
        return static_cast<sf_count_t>(self(user).bytes_.size());
    }

    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        SoundDecoder& d = self(user);
        const auto size = static_cast<sf_count_t>(d.bytes_.size());
        sf_count_t target = offset;
        // SEEK_SET keeps the offset as given; SEEK_CUR is relative to offset_ and SEEK_END to the
        // size, e.g. size 1000 with SEEK_END and -10 gives 990.
        if (whence == SEEK_CUR) target = d.offset_ + offset;
        else if (whence == SEEK_END) target = size + offset;
        // Any position from 0 to size inclusive is accepted; sitting exactly at the end makes the
        // next read return 0.
        if (target < 0 || target > size) return -1;
        d.offset_ = target;
        return target;
    }

    static sf_count_t read(void* out, sf_count_t count, void* user) {
        SoundDecoder& d = self(user);
        const auto size = static_cast<sf_count_t>(d.bytes_.size());
        // Limits the count to the bytes left: with size 1000, offset 990 and count 64, n is 10; a
        // negative count gives 0.
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - d.offset_);
        if (n > 0) std::memcpy(out, d.bytes_.data() + d.offset_, static_cast<std::size_t>(n));
        d.offset_ += n;
        return n;
    }

    // The file is opened for reading only, so a write reports no bytes written.
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tell(void* user) { return self(user).offset_; }
};

SoundDecoder::SoundDecoder(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

SoundDecoder::~SoundDecoder() {
    if (file_ != nullptr) sf_close(file_);
}

SoundDecoder::Opened SoundDecoder::open(std::vector<std::uint8_t> bytes) {
    // Private constructor, so no make_unique.
    std::unique_ptr<SoundDecoder> decoder(new SoundDecoder(std::move(bytes)));

    SF_VIRTUAL_IO io{};
    io.get_filelen = &SoundDecoderIo::length;
    io.seek = &SoundDecoderIo::seek;
    io.read = &SoundDecoderIo::read;
    io.write = &SoundDecoderIo::write;
    io.tell = &SoundDecoderIo::tell;

    SF_INFO info{};  // format 0: let libsndfile recognise the content
    decoder->file_ = sf_open_virtual(&io, SFM_READ, &info, decoder.get());
    // With no file to ask, sf_strerror gives the reason the open failed.
    if (decoder->file_ == nullptr) return Opened{nullptr, sf_strerror(nullptr)};
    if (info.channels <= 0 || info.samplerate <= 0) {
        return Opened{nullptr, "the sound has no channels or no sample rate"};
    }
    decoder->format_ = AudioFormat{info.samplerate, info.channels};
    // A frame count of zero or less becomes length 0, so seek_to then clamps every target to frame
    // 0.
    decoder->length_ = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    decoder->seekable_ = info.seekable != 0;
    return Opened{std::move(decoder), {}};
}

std::size_t SoundDecoder::read(float* out, std::size_t frames) {
    if (ended_ || frames == 0) return 0;
    const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
    const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
    // A short read means the end or an error; either way ended_ stops later reads before they
    // reach libsndfile.
    if (count < frames) {
        ended_ = true;
        // A damaged stream ends the sound early; playback goes on with silence.
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            spdlog::error("Sound decoding stopped early: {}", sf_strerror(file_));
        }
    }
    return count;
}

std::optional<std::uint64_t> SoundDecoder::seek_to(std::uint64_t frame) {
    if (!seekable_) return std::nullopt;
    // libsndfile refuses a target past the length rather than stopping at the end.
    const std::uint64_t target = std::min(frame, length_);
    const sf_count_t reached = sf_seek(file_, static_cast<sf_count_t>(target), SEEK_SET);
    if (reached < 0) {
        spdlog::error("Sound seek to frame {} failed: {}", target, sf_strerror(file_));
        return std::nullopt;
    }
    // A successful seek lets reading resume, even after the end was reached.
    ended_ = false;
    return static_cast<std::uint64_t>(reached);
}
