// Authoring mode (--assets): the loose asset files are watched and every change rebuilds what
// the Engine draws with, while the music plays on; the authoring keys pause, seek and reload.
// A file that does not load (a scene that does not parse, a shader that does not compile) prints
// its message and leaves the last good picture on screen, with a red marker in a corner and the
// message on a panel at the bottom of the window until a reload succeeds. H shows a HUD of the
// frame's position and timings; L loops the phase playing (authoring_loop.h; the Engine's demo
// clock keeps the time inside it).
//
// App owns one only with --assets, so the default mode neither watches nor checks anything.
// Borrows the Engine and the store on each call. Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/shell/authoring_loop.h"
#include "main/shell/file_watcher.h"
#include "main/shell/window_event.h"

class AssetStore;
class Engine;

class AuthoringSession {
public:
    // Also gives the Engine its authoring overlay (errors and the HUD drawn in the window).
    AuthoringSession(std::filesystem::path root, Engine& engine, const AssetStore& assets);

    // An authoring key: acts on the music or reloads, then prints the status line.
    void on_key(const KeyboardInput& key, Engine& engine, const AssetStore& assets);
    // Before each frame: looks for changed files at most every kCheckInterval and reloads once
    // for all of them.
    void before_frame(Engine& engine, const AssetStore& assets);

    // The frame, at the loop's time when one runs: a problem with the content of its text is
    // printed, not fatal.
    void render(Engine& engine);

    bool hud_visible() const { return hud_visible_; }

    static constexpr std::chrono::milliseconds kCheckInterval{150};

private:
    // `everything`: R's rebuild of all from the files; otherwise what did not change is kept.
    void reload(Engine& engine, const AssetStore& assets, const std::string& why,
                bool everything);
    void print_status(Engine& engine);
    std::vector<std::string> hud(Engine& engine, double shown_seconds) const;

    FileWatcher watcher_;
    std::chrono::steady_clock::time_point next_check_;
    bool hud_visible_ = false;
    // Frame rate, averaged over the last frames so the read-out stays legible.
    std::optional<std::chrono::steady_clock::time_point> last_frame_;
    double mean_frame_interval_ms_ = 0.0;
};
