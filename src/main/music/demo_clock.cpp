#include "main/music/demo_clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "main/music/smooth_clock.h"

PlaybackPosition DemoTime::position() const {
    // Far past any music (about 30 years), and well inside what 64 bits of nanoseconds hold.
    constexpr double kLatestSeconds = 1e9;
    if (!(seconds > 0.0)) return {};
    const double clamped = std::min(seconds, kLatestSeconds);
    const double whole = std::floor(clamped);
    auto nanoseconds = static_cast<std::uint32_t>(std::llround((clamped - whole) * 1e9));
    auto whole_seconds = static_cast<std::uint64_t>(whole);
    if (nanoseconds >= 1'000'000'000u) {
        nanoseconds -= 1'000'000'000u;
        ++whole_seconds;
    }
    return {whole_seconds, nanoseconds};
}

DemoClock DemoClock::open(const AssetStore& assets, std::string_view music_name,
                          const MusicOptions& options) {
    return DemoClock(MusicOutput::open(assets, music_name, options));
}

DemoClock::DemoClock(MusicOutput music) : music_(std::move(music)) {}

void DemoClock::seek(DemoTime target) {
    music_.seek(target.position());
    // A seek the user asked for replaces one the loop was waiting for.
    loop_seek_pending_ = false;
}

void DemoClock::set_loop(std::optional<LoopRegion> region) {
    loop_ = region;
    loop_seek_pending_ = false;
}

DemoClock::Derived DemoClock::read() {
    // The continuous form of the music clock: the burst-stepped position would repeat a time
    // over several frames and then jump.
    const DemoTime music{demo_time_seconds(music_.smooth_position())};
    if (!loop_) return {{music, std::nullopt}, false};
    const LoopFrame frame =
        loop_frame(music.seconds, *loop_, loop_seek_pending_, music_.played_out());
    Derived derived{{DemoTime{frame.shown_seconds}, std::nullopt}, frame.seek_pending};
    if (frame.seek_to_start) derived.reading.seek_to = DemoTime{loop_->start_seconds};
    return derived;
}

DemoClock::Reading DemoClock::tick() {
    const Derived derived = read();
    loop_seek_pending_ = derived.seek_pending;
    if (derived.reading.seek_to) music_.seek(derived.reading.seek_to->position());
    return derived.reading;
}
