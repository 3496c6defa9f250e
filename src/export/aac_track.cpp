/*
 * Encodes the export's soundtrack. add() resamples interleaved float input to planar float at the
 * encoder's rate and channel count, queues it in an audio FIFO, and encodes full encoder-sized
 * frames while holding a few samples back. finish() drains the resampler, trims or pads the queue
 * to the exact sample count, encodes the rest and flushes the encoder. Timestamps count samples
 * because the time base is one over the sample rate, with encoded_frames_ as the running count.
 */
#include "export/aac_track.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "export/frame_sink.h"

namespace {

// Samples held back from encoding until finish(): more than the resampler can overshoot the
// exact length by rounding.
constexpr int kHeldBack = 64;

// A null rate list is taken to accept the source rate; otherwise the zero-terminated list is
// searched, and a source rate not on it falls back to 48000 Hz.
int rate_for(const AVCodec& codec, int source_rate) {
    if (codec.supported_samplerates == nullptr) return source_rate;
    for (const int* rate = codec.supported_samplerates; *rate != 0; ++rate) {
        if (*rate == source_rate) return source_rate;
    }
    return 48000;
}

// FFmpeg reports failures as negative codes; these become ExportError, carrying the operation and
// FFmpeg's error text.
void check(int status, std::string_view what) {
    if (status < 0) throw ExportError(fmt::format("{} failed: {}", what, av_error_text(status)));
}

}  // namespace

AacTrack::AacTrack(AVFormatContext* muxer, AudioFormat source) : source_(source) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) throw ExportError("FFmpeg has no AAC encoder");
    encoder_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!encoder_ || !packet_ || !frame_) throw ExportError("Out of memory for the audio encoder");

    AVCodecContext& e = *encoder_;
    // A source with more than two channels is encoded as stereo, and the resampler below does the
    // mix-down.
    const int channels = std::min(source.channels, 2);
    av_channel_layout_default(&e.ch_layout, channels);
    e.sample_rate = rate_for(*codec, source.sample_rate);
    e.sample_fmt = AV_SAMPLE_FMT_FLTP;  // the only format FFmpeg's AAC encoder takes
    // 96 kbit/s per channel, within the encoder's ceiling of 6144 bits per channel and
    // 1024-sample frame (low rates cannot take more).
    e.bit_rate = std::min(96000, 6 * e.sample_rate) * channels;
    e.time_base = AVRational{1, e.sample_rate};
    // Containers that want codec headers up front get them in the codec's extradata rather than in
    // the stream.
    if ((muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(encoder_.get(), codec, nullptr), "Opening the AAC encoder");

    AVStream* stream = avformat_new_stream(muxer, nullptr);
    if (stream == nullptr) throw ExportError("Adding the audio stream failed");
    stream->time_base = e.time_base;
    check(avcodec_parameters_from_context(stream->codecpar, encoder_.get()),
          "Describing the audio stream");

    AVChannelLayout source_layout{};
    av_channel_layout_default(&source_layout, source.channels);
    SwrContext* resampler = nullptr;
    const int status = swr_alloc_set_opts2(&resampler, &e.ch_layout, e.sample_fmt, e.sample_rate,
                                           &source_layout, AV_SAMPLE_FMT_FLT, source.sample_rate, 0,
                                           nullptr);
    // The handle takes ownership before the status is checked, so a resampler that failed setup is
    // still freed when check throws; the source layout is released before the check for the same
    // reason.
    resampler_.reset(resampler);
    av_channel_layout_uninit(&source_layout);
    check(status, "Setting up the audio resampler");
    check(swr_init(resampler_.get()), "Setting up the audio resampler");

    // Starts with room for one frame of at least 1024 samples; later writes grow the queue.
    queue_.reset(av_audio_fifo_alloc(e.sample_fmt, channels, std::max(e.frame_size, 1024)));
    if (!queue_) throw ExportError("Out of memory for the audio queue");

    output_ = EncoderOutput{muxer, encoder_.get(), stream, packet_.get(), "audio"};
}

int AacTrack::queue_resampled(const float* interleaved, int frames) {
    // Upper bound on what this call can output, counting samples the resampler already holds.
    const int capacity = swr_get_out_samples(resampler_.get(), frames);
    if (capacity <= 0) return 0;
    const int channels = encoder_->ch_layout.nb_channels;
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels),
                                           std::vector<float>(static_cast<std::size_t>(capacity)));
    std::vector<std::uint8_t*> plane_pointers;
    for (auto& plane : planes) plane_pointers.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
    const std::uint8_t* input[1] = {reinterpret_cast<const std::uint8_t*>(interleaved)};
    const int made = swr_convert(resampler_.get(), plane_pointers.data(), capacity,
                                 interleaved != nullptr ? input : nullptr, frames);
    check(made, "Resampling the soundtrack");
    if (made == 0) return 0;
    if (av_audio_fifo_write(queue_.get(), reinterpret_cast<void**>(plane_pointers.data()), made) <
        made) {
        throw ExportError("Out of memory for the audio queue");
    }
    return made;
}

void AacTrack::encode_from_queue(int frames) {
    frame_->nb_samples = frames;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    check(av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout), "Audio frame layout");
    check(av_frame_get_buffer(frame_.get(), 0), "Allocating an audio frame");
    // Reads into the planar buffers allocated just above; the frame is unreferenced after
    // encoding, so the next call allocates afresh for its own sample count.
    if (av_audio_fifo_read(queue_.get(), reinterpret_cast<void**>(frame_->data), frames) < frames) {
        throw ExportError("The audio queue ran short");
    }
    // With a time base of 1/sample rate, pts is the number of samples already encoded.
    frame_->pts = encoded_frames_;
    encoded_frames_ += frames;
    encode_and_write(output_, frame_.get());
    av_frame_unref(frame_.get());
}

void AacTrack::add(std::span<const float> interleaved) {
    // Trailing samples that do not make up a whole source frame are dropped.
    const auto frames = static_cast<int>(interleaved.size() / static_cast<std::size_t>(source_.channels));
    if (frames == 0) return;
    queue_resampled(interleaved.data(), frames);
    const int frame_size = encoder_->frame_size;
    while (av_audio_fifo_size(queue_.get()) >= frame_size + kHeldBack) encode_from_queue(frame_size);
}

void AacTrack::finish(std::int64_t total_frames) {
    while (queue_resampled(nullptr, 0) > 0) {
        // the resampler's last samples, held back for its filter
    }
    const std::int64_t queued = av_audio_fifo_size(queue_.get());
    // E.g. with 44032 encoded, 44100 wanted in total and 90 queued, wanted is 68, so the last 22
    // queued samples are dropped.
    const std::int64_t wanted = std::max<std::int64_t>(total_frames - encoded_frames_, 0);
    if (queued > wanted) {
        // The extra samples are at the end: keep the front of the queue.
        std::vector<std::vector<float>> planes(
            static_cast<std::size_t>(encoder_->ch_layout.nb_channels),
            std::vector<float>(static_cast<std::size_t>(queued)));
        std::vector<void*> pointers;
        for (auto& plane : planes) pointers.push_back(plane.data());
        av_audio_fifo_read(queue_.get(), pointers.data(), static_cast<int>(queued));
        av_audio_fifo_reset(queue_.get());
        // After emptying the queue, writes back only its first `wanted` samples.
        av_audio_fifo_write(queue_.get(), pointers.data(), static_cast<int>(wanted));
    } else if (queued < wanted) {
        std::vector<std::vector<float>> silence(
            static_cast<std::size_t>(encoder_->ch_layout.nb_channels),
            std::vector<float>(static_cast<std::size_t>(wanted - queued), 0.0f));
        std::vector<void*> pointers;
        for (auto& plane : silence) pointers.push_back(plane.data());
        if (av_audio_fifo_write(queue_.get(), pointers.data(), static_cast<int>(wanted - queued)) <
            wanted - queued) {
            throw ExportError("Out of memory for the audio queue");
        }
    }
    // Every frame but the last must be full; the last may be shorter.
    while (av_audio_fifo_size(queue_.get()) > 0) {
        encode_from_queue(std::min(av_audio_fifo_size(queue_.get()), encoder_->frame_size));
    }
    // A null frame tells the encoder the stream has ended, so its buffered packets are written
    // out.
    encode_and_write(output_, nullptr);
}
