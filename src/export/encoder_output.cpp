/*
 * Pushes one frame, or null to drain, into the encoder and then pulls every packet it has ready,
 * moving each packet's timestamps from the encoder's time base to the stream's and tagging it with
 * the stream's index before handing it to the interleaving muxer. Each FFmpeg failure becomes an
 * ExportError that names the track.
 */
#include "export/encoder_output.h"

#include <fmt/format.h>

#include "export/frame_sink.h"

void encode_and_write(const EncoderOutput& output, const AVFrame* frame) {
    int status = avcodec_send_frame(output.encoder, frame);
    if (status < 0) {
        throw ExportError(fmt::format("The {} encoder refused a frame: {}", output.what,
                                      av_error_text(status)));
    }
    for (;;) {
        status = avcodec_receive_packet(output.encoder, output.packet);
        // EAGAIN means the encoder needs more input and EOF means a drain has finished; either way
        // nothing more is ready from this call.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
        if (status < 0) {
            throw ExportError(fmt::format("The {} encoder failed: {}", output.what,
                                          av_error_text(status)));
        }
        av_packet_rescale_ts(output.packet, output.encoder->time_base, output.stream->time_base);
        output.packet->stream_index = output.stream->index;
        // Takes the packet's reference, success or not.
        status = av_interleaved_write_frame(output.muxer, output.packet);
        if (status < 0) {
            throw ExportError(fmt::format("Writing the {} failed: {}", output.what,
                                          av_error_text(status)));
        }
    }
}
