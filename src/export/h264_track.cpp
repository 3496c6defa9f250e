/*
 * Sets up a libx264 encoder, its muxer stream, one reusable yuv420p picture and a swscale
 * converter, and hands them to an EncoderOutput for writing. Each frame is first converted into
 * the shared picture, then encoded with its index as the timestamp. finish() passes no picture to
 * drain the delayed frames. convert() must run before each encode(), because the picture holds
 * only one frame at a time.
 */
#include "export/h264_track.h"

#include <string>

#include <fmt/format.h>

extern "C" {
#include <libavutil/opt.h>
}

#include "export/frame_sink.h"

H264Track::H264Track(AVFormatContext* muxer, FrameFormat format, std::uint32_t fps, int crf)
    : format_(format) {
    // Clearing the lowest bit rounds down to even: 1001x721 becomes 1000x720, and a 1-pixel side
    // becomes 0, which is refused below.
    const int width = static_cast<int>(format.width & ~1u);
    const int height = static_cast<int>(format.height & ~1u);
    if (width == 0 || height == 0) {
        throw ExportError(fmt::format("A {}x{} picture is too small for H.264 (2x2 at least)",
                                      format.width, format.height));
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) throw ExportError("FFmpeg has no libx264 encoder for H.264");

    encoder_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    picture_.reset(av_frame_alloc());
    if (!encoder_ || !packet_ || !picture_) throw ExportError("Out of memory for the video encoder");

    AVCodecContext& e = *encoder_;
    e.width = width;
    e.height = height;
    e.pix_fmt = AV_PIX_FMT_YUV420P;
    // Frame n at n / fps exactly: one tick per frame.
    e.time_base = AVRational{1, static_cast<int>(fps)};
    e.framerate = AVRational{static_cast<int>(fps), 1};
    // MPEG range means limited range; it must match the converter's output range set further down.
    e.color_range = AVCOL_RANGE_MPEG;
    e.colorspace = AVCOL_SPC_BT709;
    e.color_primaries = AVCOL_PRI_BT709;
    e.color_trc = AVCOL_TRC_BT709;
    // Containers that want codec headers outside the packets get them in the encoder's extradata.
    if ((muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    e.thread_count = 0;  // as many as x264 finds useful; libavcodec's default is one
    // crf is a libx264 private option, passed as text on priv_data.
    av_opt_set(e.priv_data, "crf", std::to_string(crf).c_str(), 0);

    int status = avcodec_open2(encoder_.get(), codec, nullptr);
    if (status < 0) {
        throw ExportError(fmt::format("Opening the H.264 encoder failed: {}", av_error_text(status)));
    }
    AVStream* stream = avformat_new_stream(muxer, nullptr);
    if (stream == nullptr) throw ExportError("Adding the video stream failed");
    stream->time_base = e.time_base;
    stream->avg_frame_rate = e.framerate;
    status = avcodec_parameters_from_context(stream->codecpar, encoder_.get());
    if (status < 0) {
        throw ExportError(fmt::format("Describing the video stream failed: {}", av_error_text(status)));
    }

    picture_->format = e.pix_fmt;
    picture_->width = width;
    picture_->height = height;
    // Alignment 0 lets FFmpeg choose the plane alignment and line sizes.
    status = av_frame_get_buffer(picture_.get(), 0);
    if (status < 0) throw ExportError("Out of memory for the video picture");

    const AVPixelFormat packed =
        format.order == PixelOrder::rgba ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
    converter_.reset(sws_getContext(width, height, packed, width, height, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!converter_) throw ExportError("libswscale cannot convert the frames to yuv420p");
    // The source is full-range sRGB; the matrix and range must match the tags set above, or
    // players shift the colours.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Arguments are the source table with full range (1), the destination table with limited range
    // (0), brightness 0, and contrast and saturation at 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(converter_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    output_ = EncoderOutput{muxer, encoder_.get(), stream, packet_.get(), "video"};
}

void H264Track::convert(std::span<const std::uint8_t> pixels) {
    // The encoder may still hold the previous picture's buffers.
    const int status = av_frame_make_writable(picture_.get());
    if (status < 0) throw ExportError("Out of memory for the video picture");
    const std::uint8_t* const source[1] = {pixels.data()};
    // The stride is that of the uncropped source, so with width 1001 each row advances 4004 bytes
    // while only 1000 pixels are converted.
    const int source_stride[1] = {static_cast<int>(format_.row_bytes())};
    sws_scale(converter_.get(), source, source_stride, 0, picture_->height, picture_->data,
              picture_->linesize);
}

void H264Track::encode(std::int64_t index) {
    // With a time base of 1/fps, pts n is n/fps seconds.
    picture_->pts = index;
    encode_and_write(output_, picture_.get());
}

// A null picture marks the end of input, so the encoder releases its held-back frames.
void H264Track::finish() { encode_and_write(output_, nullptr); }
