// Figures for the soundtrack, printed:
// - how many times faster than real time the demo's MP3 decodes, alone and with the conversion
//   to a 48000 Hz output, against decoding the same audio stored as 16-bit WAV and against a
//   plain copy of the decoded samples, all measured in this run;
// - the clock's drift from true music time over the whole track: a slow sine as long as the
//   soundtrack, at its rate, is converted to 48000 Hz; at every upward zero crossing of the
//   output, the time the clock gives that frame (frames / 48000) is compared with the time the
//   sine itself says it is. The same for SDL2's audio stream (the conversion used before) as the
//   baseline of this run; and the clock at the end of the real track against its true length;
// - for reads at 60 Hz: the spread of the frame-to-frame step of the raw position (which moves a
//   device burst at a time, the baseline) and of the smooth position, and how far each step
//   strays from the wall time between the reads; once with the bursts and reads on an exact
//   timetable (the clock's own behaviour), once live on SDL's dummy driver (this machine's
//   scheduling included);
// - the time load_music takes with a start 60 s into the track and with seeking (authoring
//   mode), against the default in the same run and against reading the whole track into memory
//   first (how a later start used to be made); and what one seek of the streamed music costs on
//   the audio thread, against the length of a 512-frame burst.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>

#include "main/music/mixer.h"
#include "main/music/music.h"
#include "main/music/sound_converter.h"
#include "main/music/sound_decoder.h"
#include "main/store/asset_store.h"
#include "support/sine_sound.h"

#include "best_of.h"
#include "shipped_music.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kMusicAsset = kShippedMusicAsset;

double seconds(PlaybackPosition p) {
    return static_cast<double>(p.seconds) + static_cast<double>(p.nanoseconds) * 1e-9;
}


std::vector<float> read_all(Sound& sound) {
    constexpr std::size_t kBlock = 4096;
    std::vector<float> all;
    std::vector<float> block(sound.format().samples(kBlock));
    for (;;) {
        const std::size_t n = sound.read(block.data(), kBlock);
        all.insert(all.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(sound.format().samples(n)));
        if (n < kBlock) return all;
    }
}

std::unique_ptr<Sound> open_decoder(const std::vector<std::uint8_t>& bytes) {
    SoundDecoder::Opened opened = SoundDecoder::open(bytes);
    if (!opened.decoder) {
        fmt::print(stderr, "cannot decode: {}\n", opened.error);
        std::exit(1);
    }
    return std::move(opened.decoder);
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A canonical 16-bit PCM WAV of the samples.
std::vector<std::uint8_t> to_wav(const std::vector<float>& samples, AudioFormat format) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(format.channels);
    const auto rate = static_cast<std::uint32_t>(format.sample_rate);
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + data_bytes);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    put_le(wav, 36 + data_bytes, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(wav, 16, 4);
    put_le(wav, 1, 2);  // PCM
    put_le(wav, channels, 2);
    put_le(wav, rate, 4);
    put_le(wav, rate * channels * 2, 4);
    put_le(wav, channels * 2, 2);
    put_le(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put_le(wav, data_bytes, 4);
    for (float s : samples) {
        const auto value = static_cast<std::int16_t>(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put_le(wav, static_cast<std::uint16_t>(value), 2);
    }
    return wav;
}

void decoder_figures(const std::vector<std::uint8_t>& mp3) {
    std::unique_ptr<Sound> probe = open_decoder(mp3);
    const AudioFormat format = probe->format();
    const std::vector<float> pcm = read_all(*probe);
    const double audio_seconds =
        static_cast<double>(pcm.size()) / format.channels / format.sample_rate;
    const std::vector<std::uint8_t> wav = to_wav(pcm, format);
    fmt::print("{}: {:.1f} s of audio, {} Hz, {} channels, {:.2f} MB compressed\n", kMusicAsset,
               audio_seconds, format.sample_rate, format.channels,
               static_cast<double>(mp3.size()) / 1e6);

    std::size_t sink = 0;
    const double copy = best_seconds([&] {
        std::vector<float> out(pcm.size());
        std::memcpy(out.data(), pcm.data(), pcm.size() * sizeof(float));
        sink += static_cast<std::size_t>(out[out.size() / 2] != 0.0f);
    });
    const double wav_decode = best_seconds([&] { sink += read_all(*open_decoder(wav)).size(); });
    const double mp3_decode = best_seconds([&] { sink += read_all(*open_decoder(mp3)).size(); });
    const double mp3_play = best_seconds([&] {
        ConvertedSound::Made made = ConvertedSound::create(open_decoder(mp3), AudioFormat{48000, 2});
        sink += read_all(*made.sound).size();
    });

    const auto line = [&](const char* what, double seconds) {
        fmt::print("  {:<44} {:>10.0f}x real time ({:.1f} ms)\n", what, audio_seconds / seconds,
                   seconds * 1e3);
    };
    line("copy of the decoded samples (baseline)", copy);
    line("WAV 16-bit decode (baseline)", wav_decode);
    line("MP3 decode", mp3_decode);
    line("MP3 decode + conversion to 48000 Hz stereo", mp3_play);
    fmt::print("  MP3 decode takes {:.1f}x the time of the WAV decode; conversion adds {:.1f}x\n",
               mp3_decode / wav_decode, (mp3_play - mp3_decode) / mp3_decode);
    if (sink == 0) fmt::print("(nothing decoded)\n");
}

// Follows a converted sine's upward zero crossings in the first channel: at each, the clock's
// time for that output frame less the sine's own time there (crossing n of a f Hz sine is at
// n / f seconds).
class DriftMeter {
public:
    DriftMeter(AudioFormat output, double frequency)
        : rate_(output.sample_rate), channels_(output.channels), frequency_(frequency) {}
    void add(const float* samples, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i, ++index_) {
            const float s = samples[i * static_cast<std::size_t>(channels_)];
            if (index_ > 0 && previous_ < 0.0f && s >= 0.0f) {
                const double at = (static_cast<double>(index_ - 1) +
                                   static_cast<double>(previous_ / (previous_ - s))) / rate_;
                const double drift = at - std::round(at * frequency_) / frequency_;
                largest_ = std::max(largest_, std::abs(drift));
                last_ = drift;
            }
            previous_ = s;
        }
    }
    double largest() const { return largest_; }
    double last() const { return last_; }
    double frames() const { return static_cast<double>(index_); }

private:
    int rate_;
    int channels_;
    double frequency_;
    std::uint64_t index_ = 0;
    float previous_ = 0.0f;
    double largest_ = 0.0;
    double last_ = 0.0;
};

// 2 Hz: a period (500 ms) far longer than any drift to be measured, so no crossing is mistaken
// for its neighbour.
constexpr double kDriftSineHz = 2.0;
constexpr int kOutputRate = 48000;

DriftMeter drift_through_converter(AudioFormat source, std::uint64_t frames) {
    const AudioFormat output{kOutputRate, source.channels};
    ConvertedSound::Made made = ConvertedSound::create(
        std::make_unique<SineSound>(source, frames, kDriftSineHz), output);
    DriftMeter meter(output, kDriftSineHz);
    constexpr std::size_t kBlock = 4096;
    std::vector<float> block(output.samples(kBlock));
    for (;;) {
        const std::size_t n = made.sound->read(block.data(), kBlock);
        meter.add(block.data(), n);
        if (n < kBlock) return meter;
    }
}

DriftMeter drift_through_sdl_stream(AudioFormat source, std::uint64_t frames) {
    const AudioFormat output{kOutputRate, source.channels};
    const auto channels = static_cast<Uint8>(source.channels);
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, channels, source.sample_rate,
                                                 AUDIO_F32SYS, channels, kOutputRate);
    SineSound sine(source, frames, kDriftSineHz);
    DriftMeter meter(output, kDriftSineHz);
    // The block size the demo fed SDL's stream with: its resampler loses a fraction of a frame
    // on every put, so the block size sets the drift.
    constexpr std::size_t kBlock = 512;
    std::vector<float> in(source.samples(kBlock));
    std::vector<float> out(output.samples(4 * kBlock));
    const int frame_bytes = static_cast<int>(output.samples(1) * sizeof(float));
    const auto drain = [&] {
        for (int got; (got = SDL_AudioStreamGet(stream, out.data(),
                                               static_cast<int>(out.size() * sizeof(float)))) > 0;) {
            meter.add(out.data(), static_cast<std::size_t>(got / frame_bytes));
        }
    };
    for (;;) {
        const std::size_t n = sine.read(in.data(), kBlock);
        SDL_AudioStreamPut(stream, in.data(), static_cast<int>(source.samples(n) * sizeof(float)));
        drain();
        if (n < kBlock) break;
    }
    SDL_AudioStreamFlush(stream);
    drain();
    SDL_FreeAudioStream(stream);
    return meter;
}

void drift_figures(const std::vector<std::uint8_t>& mp3) {
    std::unique_ptr<Sound> probe = open_decoder(mp3);
    const AudioFormat format = probe->format();
    const auto frames = read_all(*probe).size() / static_cast<std::size_t>(format.channels);
    const double length = static_cast<double>(frames) / format.sample_rate;
    fmt::print("clock against true music time over the whole track ({} frames at {} Hz, {:.1f} s, "
               "to {} Hz):\n",
               frames, format.sample_rate, length, kOutputRate);
    const DriftMeter sdl = drift_through_sdl_stream(format, frames);
    const DriftMeter ours = drift_through_converter(format, frames);
    const auto line = [&](const char* what, const DriftMeter& meter) {
        fmt::print("  {:<40} largest drift {:8.3f} ms, at the end {:8.3f} ms, length {:.0f} frames "
                   "(exact {:.0f})\n",
                   what, meter.largest() * 1e3, meter.last() * 1e3, meter.frames(),
                   std::round(length * kOutputRate));
    };
    line("SDL2 audio stream (baseline)", sdl);
    line("libsamplerate at the exact ratio", ours);
    fmt::print("  drift: {:.4f} ms against {:.1f} ms in the baseline (goal under 1 ms)\n",
               ours.largest() * 1e3, sdl.largest() * 1e3);

    // The real track through the player, callback by callback: where the clock stops.
    Mixer mixer(AudioFormat{kOutputRate, 2});
    MusicPlayer player(mixer);
    player.append(ConvertedSound::create(open_decoder(mp3), AudioFormat{kOutputRate, 2}).sound);
    std::vector<float> buffer(2 * 512);  // one 512-frame burst
    PlaybackPosition last{};
    for (int unchanged = 0; unchanged < 100;) {
        mixer.render(buffer.data(), 512);
        const PlaybackPosition now = player.position();
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
    fmt::print("  the clock stops at {:.4f} s for a {:.4f} s track: {:.2f} ms short (the last "
               "position step is up to 5 ms)\n",
               seconds(last), length, (length - seconds(last)) * 1e3);
}

// Frame-to-frame steps of a clock read at 60 Hz, against the wall time between the reads.
class StepStats {
public:
    void add(double step, double wall) {
        steps_.push_back(step);
        errors_.push_back(std::abs(step - wall));
    }
    // Largest step less smallest, over all reads or over the middle 90 % of them.
    double spread() const { return at(steps_, 1.0) - at(steps_, 0.0); }
    double spread_90() const { return at(steps_, 0.95) - at(steps_, 0.05); }
    double median_error() const { return at(errors_, 0.5); }
    double worst_error() const { return at(errors_, 1.0); }

private:
    static double at(std::vector<double> values, double fraction) {
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
    }
    std::vector<double> steps_;
    std::vector<double> errors_;
};

void print_steps(const char* what, const StepStats& stats) {
    fmt::print("  {:<26} step spread {:7.3f} ms (middle 90 %: {:7.3f} ms); step minus wall time: "
               "median {:6.3f} ms, worst {:7.3f} ms\n",
               what, stats.spread() * 1e3, stats.spread_90() * 1e3, stats.median_error() * 1e3,
               stats.worst_error() * 1e3);
}

// The real track through the player with the device taking every 512-frame burst exactly on
// time, read at exactly 60 Hz: what the clock itself does, free of this machine's scheduling.
void steady_smoothness_figures(const std::vector<std::uint8_t>& mp3) {
    const AudioFormat output{kOutputRate, 2};
    Mixer mixer(output);
    MusicPlayer player(mixer);
    player.append(ConvertedSound::create(make_lead_in_silence(), output).sound);
    player.append(ConvertedSound::create(open_decoder(mp3), output).sound);
    constexpr std::uint64_t kBurst = 512;
    const SteadyTime t0 = Clock::now();
    const auto burst_time = [&](std::uint64_t k) {
        return t0 + std::chrono::nanoseconds(k * kBurst * 1000000000ULL / kOutputRate);
    };
    std::vector<float> buffer(output.samples(kBurst));
    std::uint64_t next_burst = 0;
    StepStats raw;
    StepStats smooth;
    double last_raw = 0.0;
    double last_smooth = 0.0;
    constexpr std::uint64_t kReads = 60 * 60;  // a minute, from 1 s into the music
    for (std::uint64_t j = 0; j <= kReads + 66; ++j) {
        const SteadyTime now = t0 + std::chrono::nanoseconds(j * 1000000000ULL / 60);
        while (burst_time(next_burst) <= now) {
            mixer.render(buffer.data(), kBurst, burst_time(next_burst++));
        }
        const double raw_now = seconds(player.position());
        const double smooth_now = seconds(player.smooth_position(now));
        if (j > 66) {
            raw.add(raw_now - last_raw, 1.0 / 60);
            smooth.add(smooth_now - last_smooth, 1.0 / 60);
        }
        last_raw = raw_now;
        last_smooth = smooth_now;
    }
    fmt::print("reads at exactly 60 Hz for {} s of the track, bursts of {} frames ({:.1f} ms) "
               "taken exactly on time:\n",
               kReads / 60, kBurst, kBurst * 1e3 / kOutputRate);
    print_steps("raw position (baseline)", raw);
    print_steps("smooth position", smooth);
}

// The same on the real output (SDL's dummy driver) and this machine's scheduler.
void live_smoothness_figures() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const AssetStore assets = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    Soundtrack soundtrack = load_music(assets, kMusicAsset);
    const AudioFormat output = soundtrack.audio_output.format();
    MusicPlayer& player = soundtrack.music_player;
    player.play();
    // Past the lead-in, where the clock restarts.
    while (seconds(player.position()) < 0.2 || seconds(player.position()) > 1.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    constexpr auto kFrame = std::chrono::nanoseconds(1000000000 / 60);
    constexpr int kReads = 600;  // 10 s
    StepStats raw;
    StepStats smooth;
    auto next = Clock::now();
    double last_raw = seconds(player.position());
    double last_smooth = seconds(player.smooth_position());
    auto last_time = Clock::now();
    for (int i = 0; i < kReads; ++i) {
        next += kFrame;
        std::this_thread::sleep_until(next);
        const auto now = Clock::now();
        const double raw_now = seconds(player.position());
        const double smooth_now = seconds(player.smooth_position(now));
        const double wall = std::chrono::duration<double>(now - last_time).count();
        raw.add(raw_now - last_raw, wall);
        smooth.add(smooth_now - last_smooth, wall);
        last_raw = raw_now;
        last_smooth = smooth_now;
        last_time = now;
    }
    fmt::print("reads at 60 Hz for {:.0f} s of live playback on the dummy driver ({} Hz, {}-frame "
               "bursts), as this machine schedules them:\n",
               kReads / 60.0, output.sample_rate, soundtrack.audio_output.buffer_frames());
    print_steps("raw position (baseline)", raw);
    print_steps("smooth position", smooth);
}

// Wall time of one call, in seconds.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double once_seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void start_figures(const std::vector<std::uint8_t>& mp3) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const AssetStore assets = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    const auto load = [&](MusicOptions options) {
        return best_seconds([&] { Soundtrack played = load_music(assets, kMusicAsset, options); });
    };
    const PlaybackPosition minute{60, 0};
    const double plain = load({});
    const double later = load({.start = minute});
    const double seekable = load({.start = {}, .seekable = true});
    const double both = load({.start = minute, .seekable = true});
    const AudioFormat output{kOutputRate, 2};
    const double whole = best_seconds([&] {
        std::unique_ptr<Sound> music = ConvertedSound::create(open_decoder(mp3), output).sound;
        BufferedSound::read_whole(*music)->seek_to(60 * kOutputRate);
    }, 1);
    fmt::print("load_music (audio device included), best of 3:\n");
    const auto line = [&](const char* what, double seconds) {
        fmt::print("  {:<52} {:8.1f} ms  {:6.2f}x the default\n", what, seconds * 1e3,
                   seconds / plain);
    };
    line("default, no start (baseline)", plain);
    line("--start 60 (streaming seek)", later);
    line("--assets (seeking while playing)", seekable);
    line("--assets --start 60", both);
    line("whole track decoded into memory, then 60 s (before)", whole);
    fmt::print("  --start 60 takes {:.3f}x the time of the whole-track read it replaces\n",
               later / whole);

    // Seeks as the authoring keys make them, on the music prepared as load_music prepares it
    // or not. The wall time includes this machine's scheduling; the thread's CPU time is the
    // work itself.
    struct SeekTimes {
        double scan = 0.0;
        std::vector<double> wall;
        std::vector<double> cpu;
    };
    const auto seek_times = [&](bool prepared) {
        std::unique_ptr<Sound> music = ConvertedSound::create(open_decoder(mp3), output).sound;
        SeekTimes times;
        if (prepared) {
            const std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
            times.scan = once_seconds([&] { music->seek_to(end); });
        }
        std::uint64_t at = 0;
        std::vector<float> burst(output.samples(512));
        for (int i = 0; i < 200; ++i) {
            // Alternating 1 s and 10 s steps back and forth across the track, as the keys do.
            const std::uint64_t step = (i % 4 < 2 ? 1 : 10) * std::uint64_t{kOutputRate};
            at = i % 3 == 2 && at > step ? at - step : at + step;
            at %= std::uint64_t{220} * kOutputRate;
            const double cpu_before = thread_cpu_seconds();
            times.wall.push_back(once_seconds([&] { music->seek_to(at); }));
            times.cpu.push_back(thread_cpu_seconds() - cpu_before);
            music->read(burst.data(), 512);
        }
        std::sort(times.wall.begin(), times.wall.end());
        std::sort(times.cpu.begin(), times.cpu.end());
        return times;
    };
    const double burst_ms = 512 * 1e3 / kOutputRate;
    const auto spread = [&](const char* what, const std::vector<double>& sorted) {
        const auto ms = [&](double fraction) {
            const double last = static_cast<double>(sorted.size() - 1);
            return sorted[static_cast<std::size_t>(fraction * last)] * 1e3;
        };
        fmt::print("    {:<10} median {:6.3f} ms ({:.3f}x a burst), 90 % {:6.3f} ms, "
                   "worst {:6.3f} ms ({:.3f}x a burst)\n",
                   what, ms(0.5), ms(0.5) / burst_ms, ms(0.9), ms(1.0), ms(1.0) / burst_ms);
    };
    fmt::print("one seek of the streamed music on the audio thread, 200 seeks of 1 s and 10 s "
               "(a 512-frame burst lasts {:.1f} ms):\n", burst_ms);
    const SeekTimes prepared = seek_times(true);
    fmt::print("  prepared as load_music does (its scan to the end took {:.1f} ms):\n",
               prepared.scan * 1e3);
    spread("wall time", prepared.wall);
    spread("CPU time", prepared.cpu);
    const SeekTimes cold = seek_times(false);
    fmt::print("  unprepared (each first visit scans):\n");
    spread("wall time", cold.wall);
    spread("CPU time", cold.cpu);
}

}  // namespace

int main() {
    const std::vector<std::uint8_t> mp3 = read_shipped_music();
    decoder_figures(mp3);
    drift_figures(mp3);
    steady_smoothness_figures(mp3);
    live_smoothness_figures();
    start_figures(mp3);
    return 0;
}
