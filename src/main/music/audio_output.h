// The open output stream: SDL's audio subsystem, one playback device and the mixer that SDL's
// audio thread pulls from. Opens the system's default device, falling back to the other devices
// in turn; the format is 32-bit float stereo at whatever rate the device prefers.
//
// Owns the subsystem (initialised and quit with this object), the device and the mixer.
// Move-only; what the callback points to stays at one address for the device's whole life.
// Released on the main thread: it fades the output out, then closes the device, which ends
// SDL's audio thread.
#pragma once

#include <cstdint>
#include <memory>

#include "main/music/audio_format.h"
#include "main/music/mixer.h"

class AudioOutput {
public:
    // Throws Error, naming SDL's error, when no device can be opened.
    static AudioOutput open_default();

    AudioOutput(AudioOutput&& other) noexcept;
    AudioOutput& operator=(AudioOutput&& other) noexcept;
    ~AudioOutput();

    Mixer& mixer();
    AudioFormat format() const;
    // Frames SDL asks the mixer for per callback, as the device granted it.
    int buffer_frames() const;

    // What SDL's callback holds on to; defined with the callback.
    struct Link;

private:
    AudioOutput(std::unique_ptr<Link> link, std::uint32_t device);
    void close();

    std::unique_ptr<Link> link_;
    std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 once moved from
};
