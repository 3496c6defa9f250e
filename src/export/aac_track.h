// The audio track of an export: interleaved float samples at the music's own rate, resampled by
// libswresample to a rate the AAC encoder takes (the music's own when it is one of them, else
// 48000 Hz), mono or stereo (more channels are mixed down to stereo), and encoded by FFmpeg's
// AAC encoder in its fixed-size frames.
//
// Sample k of the track is the k-th sample added: the caller starts the music at the first
// frame's demo time, and finish() trims or pads the end to the exact length of the frames
// written, so audio time and video time agree from the first sample to the last.
//
// Owns the encoder, the resampler and the sample queue; the muxer is borrowed. Created before
// the container's header is written; used from one thread at a time.
#pragma once

#include <cstdint>
#include <span>

#include "export/encoder_output.h"
#include "export/ffmpeg_handles.h"
#include "main/music/audio_format.h"

class AacTrack {
public:
    // Adds the stream to `muxer`. Throws ExportError.
    AacTrack(AVFormatContext* muxer, AudioFormat source);

    int sample_rate() const { return encoder_->sample_rate; }

    // Resamples and queues `interleaved` (whole frames of the source format); encodes every full
    // AAC frame but the last few samples, which finish() may still trim.
    void add(std::span<const float> interleaved);

    // Ends the track at exactly `total_frames` samples per channel: flushes the resampler, trims
    // or pads with silence, encodes what is left and drains the encoder.
    void finish(std::int64_t total_frames);

private:
    // Null `interleaved` drains the resampler. Returns the frames queued.
    int queue_resampled(const float* interleaved, int frames);
    void encode_from_queue(int frames);

    AudioFormat source_;
    AvCodecContextPtr encoder_;
    SwrContextPtr resampler_;
    AvAudioFifoPtr queue_;
    AvFramePtr frame_;
    AvPacketPtr packet_;
    EncoderOutput output_;
    std::int64_t encoded_frames_ = 0;  // samples per channel handed to the encoder so far
};
