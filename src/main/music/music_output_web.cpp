// The music output in the browser: the page's Web Audio clock (window.lumox.clock, made by the
// page from music_clock_web.js) decodes and plays the soundtrack; this side hands it the
// compiled-in soundtrack's bytes (window.lumox.soundtrack, when the page has no clock yet), says
// when to play, and reads where the listener is through the native SmoothClock rule.
//
// The page's `?offset=` (window.lumox.offsetMs, read when the output opens) makes the picture
// trail the music: every position read is that much earlier than the music heard (never before
// 0), while play and seek name the music's own position, as natively.
//
// The page's clock has no pause: pausing stops its sound and remembers the position, and play
// starts it again from there. It must be called from the user's gesture the first time (browsers
// let sound start only then), which the page's start() is.
#include "main/music/music_output.h"

#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "main/base/error.h"
#include "main/music/smooth_clock.h"
#include "main/store/asset_store.h"

namespace {

// clang-format off
EM_JS(int, lumox_clock_present, (), {
  return (typeof lumox !== 'undefined' && lumox.clock) ? 1 : 0;
});
// The page makes its clock from the bytes (a copy of its own) and decodes them meanwhile.
EM_JS(int, lumox_page_takes_soundtrack, (), {
  return (typeof lumox !== 'undefined' && !lumox.clock && lumox.soundtrack) ? 1 : 0;
});
EM_JS(void, lumox_page_soundtrack, (const std::uint8_t* bytes, int length), {
  lumox.soundtrack(HEAPU8.slice(bytes, bytes + length));
});
// The page's start waits for lumox.musicStarted (the context resumed), and shows its failure.
EM_JS(void, lumox_clock_play, (double seconds), {
  const started = lumox.clock.play(seconds);
  lumox.musicStarted = started;
  started.catch((error) => console.error('music: ' + error.message));
});
EM_JS(double, lumox_offset_seconds, (), {
  return (typeof lumox !== 'undefined' && lumox.offsetMs) ? lumox.offsetMs / 1000 : 0;
});
EM_JS(void, lumox_clock_stop, (), { lumox.clock.stop(); });
EM_JS(void, lumox_clock_seek, (double seconds), { lumox.clock.seek(seconds); });
// The clock the stamps are taken on.
EM_JS(double, lumox_page_now, (), { return performance.now(); });
// Five doubles at `out`: the sound's number, the position at the burst's end and how far the
// burst moves it (seconds), when it is heard (performance.now() milliseconds), the length.
EM_JS(void, lumox_clock_stamp, (double* out), {
  const stamp = lumox.clock.stamp();
  const at = out >> 3;
  HEAPF64[at] = stamp.sound;
  HEAPF64[at + 1] = stamp.endSeconds;
  HEAPF64[at + 2] = stamp.advanceSeconds;
  HEAPF64[at + 3] = stamp.handedOverMs;
  HEAPF64[at + 4] = lumox.clock.durationSeconds;
});
// clang-format on

// The page's performance.now() as a steady time: the same clock the stamps are taken on.
SteadyTime page_time(double milliseconds) {
    return SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(
        std::chrono::duration<double, std::milli>(milliseconds)));
}

std::uint64_t nanoseconds_of(double seconds) {
    return seconds > 0.0 ? static_cast<std::uint64_t>(std::llround(seconds * 1e9)) : 0;
}

double seconds_of(PlaybackPosition position) {
    return static_cast<double>(position.seconds) + position.nanoseconds / 1e9;
}

struct PageStamp {
    BurstStamp burst;
    double end_seconds = 0.0;
    double length_seconds = 0.0;
};

// `trail_seconds` earlier than the music it stamps (?offset=).
PageStamp read_page_stamp(double trail_seconds) {
    double values[5] = {};
    lumox_clock_stamp(values);
    PageStamp stamp;
    stamp.burst.sound = static_cast<std::uint64_t>(values[0]);
    stamp.burst.end_ns = nanoseconds_of(values[1] - trail_seconds);
    stamp.burst.advance_ns = nanoseconds_of(values[2]);
    stamp.burst.handed_over = page_time(values[3]);
    stamp.end_seconds = values[1];
    stamp.length_seconds = values[4];
    return stamp;
}

PlaybackPosition position_of(double seconds) { return from_nanoseconds(nanoseconds_of(seconds)); }

}  // namespace

struct MusicOutput::Playing {
    bool paused = true;
    PlaybackPosition held;  // where the music stands while paused
    SmoothClock clock;
    double trail_seconds = 0.0;  // ?offset=, set before the program runs
};

MusicOutput MusicOutput::open(const AssetStore& assets, std::string_view music_name,
                              const MusicOptions& options) {
    if (lumox_page_takes_soundtrack() != 0) {
        const std::optional<std::vector<std::uint8_t>> music = assets.read_bytes(music_name);
        if (!music) throw Error("Music file not found");
        lumox_page_soundtrack(music->data(), static_cast<int>(music->size()));
    }
    if (lumox_clock_present() == 0) {
        throw Error("Failed to open audio output: the page has no music clock (window.lumox.clock)");
    }
    auto playing = std::make_unique<Playing>();
    playing->held = options.start;
    playing->trail_seconds = lumox_offset_seconds();
    return MusicOutput(std::move(playing));
}

MusicOutput::MusicOutput(std::unique_ptr<Playing> playing) : playing_(std::move(playing)) {}
MusicOutput::MusicOutput(MusicOutput&& other) noexcept = default;
MusicOutput& MusicOutput::operator=(MusicOutput&& other) noexcept = default;
MusicOutput::~MusicOutput() {
    if (playing_ && !playing_->paused) lumox_clock_stop();
}

void MusicOutput::play() {
    if (!playing_->paused) return;
    playing_->paused = false;
    lumox_clock_play(seconds_of(playing_->held));
}

void MusicOutput::pause() {
    if (playing_->paused) return;
    // The music's own position, where play goes on: the readings' rule without their offset
    // (and without their floor, which holds the shifted values).
    playing_->held = SmoothClock{}.read(read_page_stamp(0.0).burst, page_time(lumox_page_now()));
    playing_->paused = true;
    lumox_clock_stop();
}

bool MusicOutput::paused() const { return playing_->paused; }

void MusicOutput::seek(PlaybackPosition target) {
    if (playing_->paused) {
        playing_->held = target;
    } else {
        lumox_clock_seek(seconds_of(target));
    }
}

PlaybackPosition MusicOutput::smooth_position() {
    const double trail_seconds = playing_->trail_seconds;
    if (playing_->paused) return position_of(seconds_of(playing_->held) - trail_seconds);
    const PageStamp stamp = read_page_stamp(trail_seconds);
    return playing_->clock.read(stamp.burst, page_time(lumox_page_now()));
}

bool MusicOutput::played_out() const {
    if (playing_->paused) return false;
    const PageStamp stamp = read_page_stamp(0.0);
    return stamp.length_seconds > 0.0 && stamp.end_seconds >= stamp.length_seconds;
}
