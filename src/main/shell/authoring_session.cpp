#include "main/shell/authoring_session.h"

#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "main/base/console.h"
#include "main/music/smooth_clock.h"
#include "main/shell/authoring_keys.h"

AuthoringSession::AuthoringSession(std::filesystem::path root)
    : watcher_(std::move(root)), next_check_(std::chrono::steady_clock::now() + kCheckInterval) {}

void AuthoringSession::on_key(const KeyboardInput& key, Engine& engine,
                              const AssetStore& assets) {
    const double now = demo_time_seconds(engine.music_player.smooth_position());
    const std::optional<AuthoringAction> action = authoring_action(key, now, engine.scene);
    if (!action) return;
    switch (action->kind) {
        case AuthoringAction::Kind::toggle_pause:
            if (engine.music_player.is_paused()) {
                engine.music_player.play();
            } else {
                engine.music_player.pause();
            }
            break;
        case AuthoringAction::Kind::seek:
            engine.seek(from_nanoseconds(
                static_cast<std::uint64_t>(action->seek_seconds * 1e9 + 0.5)));
            break;
        case AuthoringAction::Kind::reload:
            reload(engine, assets, "R pressed", true);
            break;
    }
    print_status(engine);
}

void AuthoringSession::before_frame(Engine& engine, const AssetStore& assets) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_check_) return;
    next_check_ = now + kCheckInterval;
    const std::vector<std::string> changed = watcher_.changes();
    if (changed.empty()) return;
    reload(engine, assets, fmt::format("{} changed", fmt::join(changed, ", ")), false);
}

void AuthoringSession::render(Engine& engine) {
    if (const std::optional<std::string> error = engine.render_authoring()) {
        print_line(*error, stderr);
    }
}

void AuthoringSession::reload(Engine& engine, const AssetStore& assets, const std::string& why,
                              bool everything) {
    spdlog::info("Reloading: {}", why);
    const std::optional<std::string> error = engine.reload(assets, everything);
    if (error) {
        print_line(*error, stderr);
    } else {
        print_line("Reloaded", stdout);
    }
}

void AuthoringSession::print_status(Engine& engine) {
    const double now = demo_time_seconds(engine.music_player.smooth_position());
    print_line(status_line(now, engine.scene, engine.music_player.is_paused()), stdout);
}
