// Authoring mode (--assets): the loose asset files are watched and every change rebuilds what
// the Engine draws with, while the music plays on; the authoring keys pause, seek and reload.
// A file that does not load (a scene that does not parse, a shader that does not compile) prints
// its message and leaves the last good picture on screen, with a red marker in a corner until a
// reload succeeds.
//
// App owns one only with --assets, so the default mode neither watches nor checks anything.
// Borrows the Engine and the store on each call. Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "main/shell/file_watcher.h"
#include "main/shell/window_event.h"

class AssetStore;
class Engine;

class AuthoringSession {
public:
    explicit AuthoringSession(std::filesystem::path root);

    // An authoring key: acts on the music or reloads, then prints the status line.
    void on_key(const KeyboardInput& key, Engine& engine, const AssetStore& assets);
    // Before each frame: looks for changed files at most every kCheckInterval and reloads once
    // for all of them.
    void before_frame(Engine& engine, const AssetStore& assets);

    // The frame: a problem with the content of its text is printed, not fatal.
    void render(Engine& engine);

    static constexpr std::chrono::milliseconds kCheckInterval{150};

private:
    // `everything`: R's rebuild of all from the files; otherwise what did not change is kept.
    void reload(Engine& engine, const AssetStore& assets, const std::string& why,
                bool everything);
    void print_status(Engine& engine);

    FileWatcher watcher_;
    std::chrono::steady_clock::time_point next_check_;
};
