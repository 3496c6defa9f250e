#include "main/music/demo_clock.h"

#include <utility>

#include "main/music/smooth_clock.h"

PlaybackPosition DemoTime::position() const {
    return from_nanoseconds(seconds > 0.0 ? static_cast<std::uint64_t>(seconds * 1e9 + 0.5) : 0);
}

DemoClock DemoClock::open(const AssetStore& assets, std::string_view music_name,
                          const MusicOptions& options) {
    return DemoClock(load_music(assets, music_name, options));
}

DemoClock::DemoClock(Soundtrack soundtrack)
    : audio_output(std::move(soundtrack.audio_output)),
      music_player(std::move(soundtrack.music_player)) {}

void DemoClock::seek(DemoTime target) {
    music_player.seek(target.position());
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
    const DemoTime music{demo_time_seconds(music_player.smooth_position())};
    if (!loop_) return {{music, std::nullopt}, false};
    const LoopFrame frame = loop_frame(music.seconds, *loop_, loop_seek_pending_);
    Derived derived{{DemoTime{frame.shown_seconds}, std::nullopt}, frame.seek_pending};
    if (frame.seek_to_start) derived.reading.seek_to = DemoTime{loop_->start_seconds};
    return derived;
}

DemoClock::Reading DemoClock::tick() {
    const Derived derived = read();
    loop_seek_pending_ = derived.seek_pending;
    if (derived.reading.seek_to) music_player.seek(derived.reading.seek_to->position());
    return derived.reading;
}
