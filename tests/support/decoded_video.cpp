/*
 * Opens a media file with FFmpeg, decodes every stream and gathers the pictures, audio and
 * timestamps into one DecodedVideo, and compares a decoded picture with the frame it came from.
 * read_video builds one decoder per stream and feeds packets in file order. After each packet it
 * calls drain, which takes every frame the decoder has ready, and a final flush drains each
 * decoder once more. Video frames go through one RGBA scaler built from the first frame, so later
 * frames are converted as if they share its size and pixel format. If the file cannot be opened, a
 * GoogleTest failure is recorded and an empty result returned.
 */
#include "support/decoded_video.h"

#include <cstdlib>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace {

// Pulls frames until the decoder has none ready, so each call may add zero, one or several frames
// to `out`; `rgba` is owned by the caller and shared across streams and calls.
void drain(AVCodecContext* decoder, AVRational time_base, AVFrame* frame, DecodedVideo& out,
           SwsContext*& rgba) {
    while (avcodec_receive_frame(decoder, frame) == 0) {
        // Converts the stream timestamp to seconds, e.g. 512 in a 1/12800 time base is 0.04 s.
        const double seconds = static_cast<double>(frame->best_effort_timestamp) * av_q2d(time_base);
        if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (out.frames.empty()) out.video_start_seconds = seconds;
            // The scaler is made once, for the first video frame, and then reused for every frame
            // after it.
            if (rgba == nullptr) {
                rgba = sws_getContext(frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), frame->width,
                                      frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC | SWS_ACCURATE_RND,
                                      nullptr, nullptr, nullptr);
                // The same matrix is used for input and output, the input range follows the
                // frame's color_range, the output is full range, and brightness 0 with contrast
                // and saturation 1 << 16 leaves the picture unadjusted.
                const int* matrix = sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709
                                                            ? SWS_CS_ITU709
                                                            : SWS_CS_DEFAULT);
                sws_setColorspaceDetails(rgba, matrix, frame->color_range == AVCOL_RANGE_JPEG,
                                         matrix, 1, 0, 1 << 16, 1 << 16);
            }
            // Tightly packed RGBA, stride width * 4: a 64 x 48 frame takes 12288 bytes.
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(frame->width) * frame->height * 4);
            std::uint8_t* planes[1] = {pixels.data()};
            const int strides[1] = {frame->width * 4};
            sws_scale(rgba, frame->data, frame->linesize, 0, frame->height, planes, strides);
            out.frames.push_back(std::move(pixels));
            out.pts.push_back(frame->best_effort_timestamp);
        } else {
            // Only the first audio frame sets the start time; later frames just append.
            if (!out.audio_started) out.audio_start_seconds = seconds;
            out.audio_started = true;
            // Reads nb_samples floats from the first plane only, which is the first channel when
            // the samples are planar.
            const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
            out.audio.insert(out.audio.end(), samples, samples + frame->nb_samples);
        }
    }
}

}  // namespace

DecodedVideo read_video(const fs::path& path) {
    DecodedVideo out;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) != 0) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    // Fills in codecpar, so the loop below can read the size and sample rate.
    avformat_find_stream_info(input, nullptr);
    out.streams = static_cast<int>(input->nb_streams);
    // Indexed by stream index, so a packet's stream_index selects its decoder directly.
    std::vector<AVCodecContext*> decoders(input->nb_streams, nullptr);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], par);
        avcodec_open2(decoders[i], codec, nullptr);
        // With several video streams, the size and time base come from the last one.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.width = par->width;
            out.height = par->height;
            out.video_time_base = input->streams[i]->time_base;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.audio_rate = par->sample_rate;
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* rgba = nullptr;
    while (av_read_frame(input, packet) >= 0) {
        const auto i = static_cast<std::size_t>(packet->stream_index);
        avcodec_send_packet(decoders[i], packet);
        av_packet_unref(packet);
        drain(decoders[i], input->streams[i]->time_base, frame, out, rgba);
    }
    for (std::size_t i = 0; i < decoders.size(); ++i) {
        // A null packet starts draining, so the drain below returns the frames the decoder still
        // holds.
        avcodec_send_packet(decoders[i], nullptr);
        drain(decoders[i], input->streams[i]->time_base, frame, out, rgba);
        avcodec_free_context(&decoders[i]);
    }
    sws_freeContext(rgba);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&input);
    return out;
}

// Compares R, G and B of an RGBA picture with a source frame, taking R and B from swapped bytes
// when the source is BGRA; alpha is ignored. Each buffer is indexed with its own row width, so the
// decoded picture may be wider than the compared area. If every channel is off by 3, the result is
// 3.0.
double mean_difference(const std::vector<std::uint8_t>& decoded, int decoded_width,
                       const std::vector<std::uint8_t>& source, FrameFormat format, int width,
                       int height) {
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* d = decoded.data() + (static_cast<std::size_t>(y) * decoded_width + x) * 4;
            const std::uint8_t* s = source.data() + (static_cast<std::size_t>(y) * format.width + x) * 4;
            const bool bgra = format.order == PixelOrder::bgra;
            sum += std::abs(d[0] - s[bgra ? 2 : 0]) + std::abs(d[1] - s[1]) +
                   std::abs(d[2] - s[bgra ? 0 : 2]);
        }
    }
    return sum / (3.0 * width * height);
}

