#include "main/music/audio_output.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <SDL.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "main/base/error.h"

// The callback's view of the output. The mixer can only be made once the device has told its
// rate, but SDL fixes the callback's pointer at opening: so SDL gets this holder, filled in
// before the device is unpaused.
struct AudioOutput::Link {
    std::unique_ptr<Mixer> mixer;
    int buffer_frames = 0;
};

namespace {

// Small buffers keep the clock close to the sound: a reader sees a whole buffer's position steps
// land at once, and the smooth clock extrapolates at most one buffer from the last hand-over.
constexpr Uint16 kBufferFrames = 512;
constexpr int kPreferredRate = 48000;
constexpr Uint8 kChannels = 2;
// Long enough for a few device buffers, short enough that quitting never feels stuck.
constexpr auto kFadeWait = std::chrono::milliseconds(100);

void SDLCALL pull_from_mixer(void* user, Uint8* stream, int length_bytes) {
    Mixer& mixer = *static_cast<AudioOutput::Link*>(user)->mixer;
    const int frame_bytes = static_cast<int>(sizeof(float)) * mixer.format().channels;
    // The buffer is SDL's, sized and aligned for the float format it granted.
    mixer.render(reinterpret_cast<float*>(stream),
                 static_cast<std::size_t>(length_bytes / frame_bytes));
}

// Float stereo always (SDL converts for devices that want otherwise); the rate and buffer size
// as the device likes them, so SDL does not resample a second time.
SDL_AudioDeviceID open_device(const char* name, AudioOutput::Link* link, SDL_AudioSpec& granted) {
    SDL_AudioSpec wanted{};
    wanted.freq = kPreferredRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kChannels;
    wanted.samples = kBufferFrames;
    wanted.callback = &pull_from_mixer;
    wanted.userdata = link;
    return SDL_OpenAudioDevice(name, 0, &wanted, &granted,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
}

}  // namespace

AudioOutput AudioOutput::open_default() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw Error(fmt::format("Failed to open audio output: {}", SDL_GetError()));
    }
    auto link = std::make_unique<Link>();
    SDL_AudioSpec granted{};
    SDL_AudioDeviceID device = open_device(nullptr, link.get(), granted);
    if (device == 0) {
        // The default's reason is the one worth reporting; the others are fallbacks.
        const std::string default_error = SDL_GetError();
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count && device == 0; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            if (name != nullptr) device = open_device(name, link.get(), granted);
        }
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw Error(fmt::format("Failed to open audio output: {}", default_error));
        }
    }
    link->mixer = std::make_unique<Mixer>(AudioFormat{granted.freq, granted.channels});
    link->buffer_frames = granted.samples;
    spdlog::info("Audio output opened: {} driver, {} Hz, {} channels, {} frames per buffer",
                 SDL_GetCurrentAudioDriver(), granted.freq, granted.channels, granted.samples);
    SDL_PauseAudioDevice(device, 0);
    return AudioOutput(std::move(link), device);
}

AudioOutput::AudioOutput(std::unique_ptr<Link> link, std::uint32_t device)
    : link_(std::move(link)), device_(device) {}

AudioOutput::AudioOutput(AudioOutput&& other) noexcept
    : link_(std::move(other.link_)), device_(std::exchange(other.device_, 0)) {}

AudioOutput& AudioOutput::operator=(AudioOutput&& other) noexcept {
    if (this != &other) {
        close();
        link_ = std::move(other.link_);
        device_ = std::exchange(other.device_, 0);
    }
    return *this;
}

AudioOutput::~AudioOutput() { close(); }

Mixer& AudioOutput::mixer() { return *link_->mixer; }

AudioFormat AudioOutput::format() const { return link_->mixer->format(); }

int AudioOutput::buffer_frames() const { return link_->buffer_frames; }

void AudioOutput::close() {
    if (device_ == 0) return;
    // Let the audio thread play one faded buffer before the device goes, so the end does not
    // click. Bounded: a stalled device must not hold up the exit.
    Mixer& mixer = *link_->mixer;
    mixer.fade_out();
    const auto deadline = std::chrono::steady_clock::now() + kFadeWait;
    while (!mixer.faded_out() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joins SDL's audio thread: after this no callback can reach the mixer.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    link_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
