#include "main/music/music.h"

#include <fmt/format.h>

#include "main/store/asset_store.h"
#include "main/base/fatal.h"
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
    if (!made.sound) fatal(fmt::format("Failed to convert {}: {}", what, made.error));
    return std::move(made.sound);
}

}  // namespace

std::unique_ptr<Sound> make_lead_in_silence() {
    return std::make_unique<SilentSound>(kLeadInFormat, kLeadInFrames);
}

Soundtrack load_music(const AssetStore& assets, std::string_view music_name) {
    AudioOutput audio_output = AudioOutput::open_default();
    MusicPlayer music_player(audio_output.mixer());
    // Unpaused, so the audio thread may already be playing this while the music is prepared.
    music_player.append(for_output(make_lead_in_silence(), audio_output.format(), "the lead-in"));

    std::optional<std::vector<std::uint8_t>> bytes = assets.read_bytes(music_name);
    if (!bytes) fatal("Music file not found");
    SoundDecoder::Opened opened = SoundDecoder::open(std::move(*bytes));
    if (!opened.decoder) {
        fatal(fmt::format("Failed to decode music {}: {}", music_name, opened.error));
    }
    music_player.append(for_output(std::move(opened.decoder), audio_output.format(),
                                   fmt::format("music {}", music_name)));
    music_player.pause();
    return Soundtrack{std::move(audio_output), std::move(music_player)};
}
