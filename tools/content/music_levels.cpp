// Prints what the `music` input holds at a run of times, from the program's own analysis of a
// sound file (the shipped track by default), for scripts that compare the picture with the music
// and for a look at the bands by eye:
//   music_levels [--sound file] <from> <to> <step> [--bands first last]
// One line per time t = from, from + step, ... < to: "t loudness onset kick kick_onset hats",
// where onset is the mean onset strength over all 512 bands, kick the loudest smoothed level of
// bands 70-95 (about 45 to 90 Hz), the range the shipped shaders read, kick_onset the mean onset
// strength of those bands, and hats the loudest smoothed level of bands 430-464 (about 7 to
// 11 kHz); with --bands, then the level of each band from first to last.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "main/base/file_bytes.h"
#include "main/music/music_analysis.h"

namespace {

float peak(const std::array<float, kMusicBands>& values, std::size_t first, std::size_t end) {
    return *std::max_element(values.begin() + static_cast<std::ptrdiff_t>(first),
                             values.begin() + static_cast<std::ptrdiff_t>(end));
}

int usage() {
    std::fputs("usage: music_levels [--sound file] <from> <to> <step> [--bands first last]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path sound = std::filesystem::path(LUMOX_SOURCE_DIR) / "assets/dark.mp3";
    std::vector<double> numbers;
    std::size_t first_band = 0;
    std::size_t last_band = 0;
    bool bands = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sound" && i + 1 < argc) {
            sound = argv[++i];
        } else if (arg == "--bands" && i + 2 < argc) {
            first_band = std::min<std::size_t>(std::strtoul(argv[i + 1], nullptr, 10), kMusicBands - 1);
            last_band = std::min<std::size_t>(std::strtoul(argv[i + 2], nullptr, 10), kMusicBands - 1);
            bands = true;
            i += 2;
        } else {
            char* end = nullptr;
            numbers.push_back(std::strtod(arg.c_str(), &end));
            if (end == arg.c_str() || *end != '\0') return usage();
        }
    }
    if (numbers.size() != 3 || !(numbers[2] > 0.0)) return usage();
    auto bytes = read_file_bytes(sound);
    if (!bytes) {
        fmt::print(stderr, "cannot read {}\n", sound.string());
        return 1;
    }
    MusicAnalysis::Started started = MusicAnalysis::start(std::move(*bytes), numbers[0]);
    if (!started.analysis) {
        fmt::print(stderr, "cannot analyse {}: {}\n", sound.string(), started.error);
        return 1;
    }
    MusicSample music;
    std::string line;
    for (std::size_t n = 0;; ++n) {
        const double t = numbers[0] + static_cast<double>(n) * numbers[2];
        if (t >= numbers[1]) break;
        started.analysis->sample(t, music);
        float onset = 0.0f;
        for (float o : music.onset) onset += o;
        float kick_onset = 0.0f;
        for (std::size_t x = 70; x < 96; ++x) kick_onset += music.onset[x];
        line = fmt::format("{:.4f} {:.4f} {:.4f} {:.4f} {:.4f} {:.4f}", t, music.loudness, onset / kMusicBands,
                           peak(music.smoothed, 70, 96), kick_onset / 26.0f, peak(music.smoothed, 430, 465));
        for (std::size_t x = first_band; bands && x <= last_band; ++x) line += fmt::format(" {:.3f}", music.level[x]);
        line += '\n';
        std::fputs(line.c_str(), stdout);
    }
    return 0;
}
