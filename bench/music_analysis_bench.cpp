// Figures for the music analysis on the shipped track, printed:
// - the whole track's analysis (its own decode included) against a plain decode of the same MP3
//   in the same run (goal: at most 1.5x), best of 3 in wall time; and the processor time of
//   both, since the analysis decodes on one thread and analyses on another (with fewer free
//   cores than two, the wall time tends to the processor time);
// - what the analysis keeps once complete, as it counts it and as the process's resident memory
//   grew (goal: at most 24 MB for the 228 s track; nothing decoded is kept);
// - how long a start 60 s in waits for the second either side, and a seek to 150 s;
// - what filling the music texture's texels costs per frame, against a 60 Hz frame.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "main/music/music_analysis.h"
#include "main/music/music_texels.h"
#include "main/music/sound_decoder.h"

#include "best_of.h"
#include "shipped_music.h"

namespace {

const char* const kMusicAsset = kShippedMusicAsset;

double once_seconds(const std::function<void()>& work) { return best_seconds(work, 1); }

// Processor time of the whole process (every thread), in seconds.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::size_t resident_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::unique_ptr<MusicAnalysis> analyse(const std::vector<std::uint8_t>& mp3, double start) {
    MusicAnalysis::Started started = MusicAnalysis::start(mp3, start);
    if (!started.analysis) {
        fmt::print(stderr, "cannot analyse {}: {}\n", kMusicAsset, started.error);
        std::exit(1);
    }
    return std::move(started.analysis);
}

}  // namespace

int main() {
    const std::vector<std::uint8_t> mp3 = read_shipped_music();

    std::size_t decoded_frames = 0;
    AudioFormat format;
    const double decode = best_seconds([&] {
        SoundDecoder::Opened opened = SoundDecoder::open(mp3);
        format = opened.decoder->format();
        std::vector<float> block(format.samples(4096));
        decoded_frames = 0;
        for (std::size_t n; (n = opened.decoder->read(block.data(), 4096)) > 0;) decoded_frames += n;
    });
    const double track_seconds = static_cast<double>(decoded_frames) / format.sample_rate;
    const auto whole_analysis = [&] { analyse(mp3, 0.0)->wait_complete(); };
    const double analysis = best_seconds(whole_analysis);
    const double decode_cpu = best_of([&] {
        SoundDecoder::Opened opened = SoundDecoder::open(mp3);
        std::vector<float> block(format.samples(4096));
        while (opened.decoder->read(block.data(), 4096) > 0) {
        }
    }, process_cpu_seconds);
    const double analysis_cpu = best_of(whole_analysis, process_cpu_seconds);
    double load[1] = {0.0};
    getloadavg(load, 1);
    fmt::print("{}: {:.1f} s, {} Hz, {} channels\n", kMusicAsset, track_seconds, format.sample_rate,
               format.channels);
    fmt::print("  plain decode (baseline)              {:8.1f} ms  ({:.0f}x real time)\n", decode * 1e3,
               track_seconds / decode);
    fmt::print("  whole analysis, its decode included  {:8.1f} ms  ({:.0f}x real time)\n", analysis * 1e3,
               track_seconds / analysis);
    fmt::print("  analysis / decode: {:.2f}x in wall time (goal at most 1.5x)\n", analysis / decode);
    fmt::print("  processor time: decode {:.1f} ms, analysis {:.1f} ms: {:.2f}x (load average {:.1f} on {} cores)\n",
               decode_cpu * 1e3, analysis_cpu * 1e3, analysis_cpu / decode_cpu, load[0], sysconf(_SC_NPROCESSORS_ONLN));

    malloc_trim(0);
    const std::size_t before = resident_bytes();
    std::unique_ptr<MusicAnalysis> whole = analyse(mp3, 0.0);
    whole->wait_complete();
    malloc_trim(0);
    const std::size_t after = resident_bytes();
    const AnalysisGrid& grid = whole->grid();
    fmt::print("once complete ({} frames of {:.1f} ms):\n", grid.frames, grid.hop_seconds() * 1e3);
    fmt::print("  kept by the analysis            {:6.2f} MB\n", static_cast<double>(whole->kept_bytes()) / 1e6);
    fmt::print("  process resident memory growth  {:6.2f} MB (goal at most 24 MB)\n",
               (static_cast<double>(after) - static_cast<double>(before)) / 1e6);

    std::unique_ptr<MusicAnalysis> later;
    const double start_wait = once_seconds([&] {
        later = analyse(mp3, 60.0);
        later->wait_around(60.0);
    });
    const double seek_wait = once_seconds([&] {
        later->retarget(150.0);
        later->wait_around(150.0);
    });
    later.reset();
    fmt::print("waits for the analysis around a time:\n");
    fmt::print("  start at 60 s, until 59-61 s are covered (opening and length scan included)  {:6.1f} ms\n",
               start_wait * 1e3);
    fmt::print("  then a seek to 150 s, until 149-151 s are covered                             {:6.1f} ms\n",
               seek_wait * 1e3);

    std::array<std::uint16_t, kMusicTexelHalves> texels{};
    const Tempo tempo{120.0f, 0.0f};
    constexpr int kFrames = 2000;
    const double fill = best_seconds([&] {
        for (int i = 0; i < kFrames; ++i) fill_music_texels(*whole, tempo, 10.0 + i / 60.0, texels);
    });
    fmt::print("music texels for one frame: {:.1f} us ({:.3f}% of a 60 Hz frame)\n", fill / kFrames * 1e6,
               fill / kFrames * 60.0 * 100.0);
    return texels[0] == 0xFFFF ? 1 : 0;
}
