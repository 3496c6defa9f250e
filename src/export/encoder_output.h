// The one road from an FFmpeg encoder into the container: send a frame (or null to drain), then
// move every packet the encoder has ready into the muxer with its timestamps in the stream's
// time base. The muxer interleaves the two tracks by time. Throws ExportError.
#pragma once

#include <string_view>

#include "export/ffmpeg_handles.h"

struct EncoderOutput {
    AVFormatContext* muxer = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;  // scratch, owned by the track
    std::string_view what;       // "video" or "audio", for messages
};

void encode_and_write(const EncoderOutput& output, const AVFrame* frame);
