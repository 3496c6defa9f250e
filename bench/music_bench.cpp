// Figures for the soundtrack, printed:
// - how many times faster than real time the demo's MP3 decodes, alone and with the conversion
//   to a 48000 Hz output, against decoding the same audio stored as 16-bit WAV and against a
//   plain copy of the decoded samples, all measured in this run;
// - over up to 10 s of playback through the real output on SDL's dummy driver: the largest
//   wall-clock gap between two consecutive changes of the position a frame would read, and the
//   largest step of the position itself.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "main/base/file_bytes.h"
#include "main/store/asset_store.h"
#include "main/music/music.h"
#include "main/music/sound_converter.h"
#include "main/music/sound_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kMusicAsset = "assets/dark.mp3";

double seconds(PlaybackPosition p) {
    return static_cast<double>(p.seconds) + static_cast<double>(p.nanoseconds) * 1e-9;
}

// Best of a few runs, in seconds: the least disturbed by the other work on the machine.
double best_seconds(const std::function<void()>& work, int runs = 3) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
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

void playback_figures() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const AssetStore assets = AssetStore::from_directory(LUMOX_SOURCE_DIR);
    Soundtrack soundtrack = load_music(assets, kMusicAsset);
    const AudioFormat output = soundtrack.audio_output.format();
    soundtrack.music_player.play();

    // The main thread polls far more often than a frame would, to see every change.
    const auto start = Clock::now();
    auto last_change = start;
    PlaybackPosition last = soundtrack.music_player.position();
    double largest_gap = 0.0;
    double largest_step = 0.0;
    std::size_t changes = 0;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        const PlaybackPosition now = soundtrack.music_player.position();
        const auto when = Clock::now();
        if (!(now == last)) {
            const double step = seconds(now) - seconds(last);
            if (changes > 0 && step > 0.0) largest_step = std::max(largest_step, step);
            if (changes > 0) {
                largest_gap = std::max(largest_gap,
                                       std::chrono::duration<double>(when - last_change).count());
            }
            ++changes;
            last = now;
            last_change = when;
        } else if (when - last_change > std::chrono::seconds(1) && changes > 0) {
            break;  // the music has ended and the clock stands still
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double watched = std::chrono::duration<double>(last_change - start).count();
    fmt::print("playback on the dummy driver ({} Hz, {} channels, {}-frame buffers), {:.1f} s "
               "watched, {} changes:\n",
               output.sample_rate, output.channels, soundtrack.audio_output.buffer_frames(),
               watched, changes);
    fmt::print("  largest wall-clock gap between position changes: {:.1f} ms (mean {:.1f} ms)\n",
               largest_gap * 1e3, changes > 1 ? watched / static_cast<double>(changes - 1) * 1e3 : 0.0);
    fmt::print("  largest jump of the position between two reads: {:.1f} ms of audio\n",
               largest_step * 1e3);
    fmt::print("  position at the end: {:.3f} s\n", demo_time_seconds(last));
}

}  // namespace

int main() {
    const std::filesystem::path path = std::filesystem::path(LUMOX_SOURCE_DIR) / kMusicAsset;
    const std::optional<std::vector<std::uint8_t>> mp3 = read_file_bytes(path);
    if (!mp3 || mp3->empty()) {
        fmt::print(stderr, "cannot read {}\n", path.string());
        return 1;
    }
    decoder_figures(*mp3);
    playback_figures();
    return 0;
}
