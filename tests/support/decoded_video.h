// Reading an exported video back with FFmpeg for the export tests: every picture converted to
// RGBA and the first audio channel, with the timestamps that place them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

#include "export/frame_source.h"

struct DecodedVideo {
    int streams = 0;
    int width = 0;
    int height = 0;
    AVRational video_time_base{0, 1};
    std::vector<std::int64_t> pts;                   // of each decoded frame, in video_time_base
    std::vector<std::vector<std::uint8_t>> frames;   // RGBA, full range
    int audio_rate = 0;
    std::vector<float> audio;                        // the first channel
    double audio_start_seconds = 0.0;                // the first audio frame's timestamp
    double video_start_seconds = 0.0;                // the first picture's timestamp
    bool audio_started = false;
};

DecodedVideo read_video(const std::filesystem::path& path);

// Mean absolute difference of the RGB channels over the top-left width x height pixels.
double mean_difference(const std::vector<std::uint8_t>& decoded, int decoded_width,
                       const std::vector<std::uint8_t>& source, FrameFormat format, int width,
                       int height);
