/*
 * Carries out authoring actions on the borrowed Engine and keeps four pieces of state: the file
 * watcher, the next time to poll it, the HUD flag and a smoothed frame interval. on_key asks
 * authoring_action what a key means, applies it, then prints the status. before_frame polls the
 * watcher and reloads. render measures the frame interval, ticks the engine and draws with the HUD
 * lines. Every failure is printed to stderr and never stops the session.
 */
#include "main/shell/authoring_session.h"

#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "engine/timeline/tracks.h"
#include "main/base/console.h"
#include "main/music/beat_phase.h"
#include "main/shell/authoring_keys.h"
#include "main/shell/hud_lines.h"

AuthoringSession::AuthoringSession(std::filesystem::path root, Engine& engine,
                                   const AssetStore& assets)
    : watcher_(std::move(root)), next_check_(std::chrono::steady_clock::now() + kCheckInterval) {
    // If the overlay cannot be enabled, its message is printed and the session is still built.
    if (const std::optional<std::string> error = engine.enable_authoring_overlay(assets)) {
        print_line(*error, stderr);
    }
}

void AuthoringSession::on_key(const KeyboardInput& key, Engine& engine,
                              const AssetStore& assets) {
    const std::optional<AuthoringAction> action =
        authoring_action(key, engine.now().seconds, engine.scene());
    if (!action) return;
    switch (action->kind) {
        case AuthoringAction::Kind::toggle_pause:
            engine.set_paused(!engine.paused());
            break;
        case AuthoringAction::Kind::seek:
            engine.seek(DemoTime{action->seek_seconds});
            // The loop moves with the seek to the phase it lands in.
            if (engine.looping()) engine.set_loop(loop_region(action->seek_seconds, engine.scene()));
            break;
        case AuthoringAction::Kind::reload:
            reload(engine, assets, "R pressed", true);
            break;
        case AuthoringAction::Kind::toggle_hud:
            hud_visible_ = !hud_visible_;
            break;
        case AuthoringAction::Kind::toggle_loop:
            if (engine.looping()) {
                engine.set_loop(std::nullopt);
            } else {
                engine.set_loop(loop_region(engine.now().seconds, engine.scene()));
            }
            break;
    }
    // The status line is printed after every action, reloads included.
    print_status(engine);
}

void AuthoringSession::before_frame(Engine& engine, const AssetStore& assets) {
    const auto now = std::chrono::steady_clock::now();
    // This throttles the file system checks to one every kCheckInterval, however fast frames come.
    if (now < next_check_) return;
    next_check_ = now + kCheckInterval;
    const std::vector<std::string> changed = watcher_.changes();
    if (changed.empty()) return;
    // All files changed since the last poll share one partial reload, with their names joined in
    // the log line.
    reload(engine, assets, fmt::format("{} changed", fmt::join(changed, ", ")), false);
}

void AuthoringSession::render(Engine& engine) {
    const auto now = std::chrono::steady_clock::now();
    if (last_frame_) {
        const double interval_ms =
            std::chrono::duration<double, std::milli>(now - *last_frame_).count();
        // This is an exponential moving average with weight 0.1, and the first measured interval
        // seeds it. For example, a mean of 16 ms followed by a 26 ms frame gives 0.9 × 16 + 0.1 ×
        // 26 = 17 ms.
        mean_frame_interval_ms_ = mean_frame_interval_ms_ == 0.0
                                      ? interval_ms
                                      : 0.9 * mean_frame_interval_ms_ + 0.1 * interval_ms;
    }
    last_frame_ = now;

    // tick returns the time actually drawn, which may be the loop's time, so the HUD reads that
    // rather than now().
    const DemoTime shown = engine.tick();
    const std::vector<std::string> lines =
        hud_visible_ ? hud(engine, shown.seconds) : std::vector<std::string>();
    if (const std::optional<std::string> error = engine.render_authoring({shown, lines})) {
        print_line(*error, stderr);
    }
}

std::vector<std::string> AuthoringSession::hud(Engine& engine, double shown_seconds) const {
    HudState state;
    state.demo_time_seconds = shown_seconds;
    const SceneConfig& scene = engine.scene();
    state.phase = phase_label(shown_seconds, scene);
    if (const std::optional<std::size_t> index = phase_at(shown_seconds, scene)) {
        // Elapsed time is measured from the start of the phase shown, the first in the list where
        // phases overlap.
        state.phase_elapsed_seconds = shown_seconds - scene.phases[*index].start;
    }
    // For example, 16.667 ms gives 60 fps. The value stays 0 until two frames have been timed.
    state.frames_per_second = mean_frame_interval_ms_ > 0.0 ? 1000.0 / mean_frame_interval_ms_
                                                            : 0.0;
    state.frame_cpu_ms = engine.last_frame_cpu_ms();
    state.looping = engine.looping();
    // A bpm of zero or below, or not a number, is no tempo.
    if (scene.bpm > 0.0f) state.tempo = HudTempo{scene.bpm, scene.beat_offset, kBeatsPerBar};
    // Each track is sampled at the shown time, converted to float.
    for (const TrackDef& track : scene.tracks) {
        state.tracks.emplace_back(track.name,
                                  sample_track(track.keys, static_cast<float>(shown_seconds)));
    }
    return hud_lines(state);
}

void AuthoringSession::reload(Engine& engine, const AssetStore& assets, const std::string& why,
                              bool everything) {
    spdlog::info("Reloading: {}", why);
    // `everything` is true only for R. Watcher reloads keep whatever did not change.
    const std::optional<std::string> error = engine.reload(assets, everything);
    if (error) {
        print_line(*error, stderr);
    } else {
        print_line("Reloaded", stdout);
    }
}

void AuthoringSession::print_status(Engine& engine) {
    print_line(status_line(engine.now().seconds, engine.scene(), engine.paused(), engine.looping()),
               stdout);
}
