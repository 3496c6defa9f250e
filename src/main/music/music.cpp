#include "main/music/music.h"

#include <limits>

#include <fmt/format.h>

#include "main/store/asset_store.h"
#include "main/base/error.h"
#include "main/music/sound_converter.h"
#include "main/music/sound_decoder.h"

namespace {

constexpr AudioFormat kLeadInFormat{44100, 2};
constexpr std::uint64_t kLeadInFrames = 4410;  // 100 ms

// Converts to the output's format or stops: a sound that cannot be converted (more than 8
// channels, say) cannot be played.
std::unique_ptr<Sound> for_output(std::unique_ptr<Sound> sound, AudioFormat output,
                                  std::string_view what) {
    ConvertedSound::Made made = ConvertedSound::create(std::move(sound), output);
    if (!made.sound) throw Error(fmt::format("Failed to convert {}: {}", what, made.error));
    return std::move(made.sound);
}

// Moves the music to `frame` here on the main thread, before the audio thread can read it, so
// the player's seek to the start finds it there already and only drops the lead-in. With
// `will_seek`, it first goes to the end once: a first seek far into an MP3 reads its frame
// headers all the way there, which must not happen on the audio thread while playing. A stream
// its decoder cannot seek is held decoded instead. `end_frames` receives where the music ends
// when that trip found it.
std::unique_ptr<Sound> positioned(std::unique_ptr<Sound> music, std::uint64_t frame,
                                  bool will_seek, std::optional<std::uint64_t>& end_frames) {
    if (will_seek) end_frames = music->seek_to(std::numeric_limits<std::uint64_t>::max());
    const bool can_seek = !will_seek || end_frames.has_value();
    if (can_seek && music->seek_to(frame)) return music;
    std::unique_ptr<Sound> whole = BufferedSound::read_whole(*music);
    end_frames = whole->seek_to(std::numeric_limits<std::uint64_t>::max());
    whole->seek_to(frame);
    return whole;
}

}  // namespace

std::unique_ptr<Sound> make_lead_in_silence() {
    return std::make_unique<SilentSound>(kLeadInFormat, kLeadInFrames);
}

Soundtrack load_music(const AssetStore& assets, std::string_view music_name,
                      const MusicOptions& options) {
    AudioOutput audio_output = AudioOutput::open_default();
    MusicPlayer music_player(audio_output.mixer());
    // Unpaused, so the audio thread may already be playing this while the music is prepared.
    music_player.append(for_output(make_lead_in_silence(), audio_output.format(), "the lead-in"));

    std::optional<std::vector<std::uint8_t>> bytes = assets.read_bytes(music_name);
    if (!bytes) throw Error("Music file not found");
    SoundDecoder::Opened opened = SoundDecoder::open(std::move(*bytes));
    if (!opened.decoder) {
        throw Error(fmt::format("Failed to decode music {}: {}", music_name, opened.error));
    }
    std::unique_ptr<Sound> music = for_output(std::move(opened.decoder), audio_output.format(),
                                              fmt::format("music {}", music_name));
    const bool started_later = options.start != PlaybackPosition{};
    std::optional<std::uint64_t> end_frames;
    if (options.seekable || started_later) {
        const auto rate = static_cast<std::uint32_t>(audio_output.format().sample_rate);
        music = positioned(std::move(music), nearest_frame(options.start, rate), options.seekable,
                           end_frames);
    }
    music_player.append(std::move(music));
    if (end_frames) music_player.set_end_frames(*end_frames);
    music_player.pause();
    if (started_later) music_player.seek(options.start);
    return Soundtrack{std::move(audio_output), std::move(music_player)};
}
