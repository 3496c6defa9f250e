// The video track of an export: packed 8-bit RGB frames converted to yuv420p (BT.709 matrix,
// limited range, the form players expect of H.264) and encoded by libx264 at constant quality.
// yuv420p needs even sizes, so an odd width or height loses its last column or row.
//
// Owns the encoder and the converter; the muxer is borrowed. Created before the container's
// header is written; used from one thread at a time.
#pragma once

#include <cstdint>
#include <span>

#include "export/encoder_output.h"
#include "export/ffmpeg_handles.h"
#include "export/frame_source.h"

class H264Track {
public:
    // Adds the stream to `muxer`. Throws ExportError.
    H264Track(AVFormatContext* muxer, FrameFormat format, std::uint32_t fps, int crf);

    // Converts one frame into the track's picture, ready for encode().
    void convert(std::span<const std::uint8_t> pixels);
    // Encodes the converted picture as the file's frame `index` (time index / fps).
    void encode(std::int64_t index);
    // Drains the encoder's delayed frames into the container.
    void finish();

private:
    FrameFormat format_;
    AvCodecContextPtr encoder_;
    AvFramePtr picture_;
    AvPacketPtr packet_;
    SwsContextPtr converter_;
    EncoderOutput output_;
};
