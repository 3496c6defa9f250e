// Notices changes to the loose asset files of authoring mode: every file in the folder
// "<root>/assets" and the folders below it (scene.yml, shaders, images, the built-in passes'
// WGSL). On Linux the kernel reports them (inotify, read without blocking); elsewhere each check
// compares the files' sizes and modification times with the previous check. Either way nothing
// runs between checks: the caller checks every ~150 ms from its event loop.
//
// A file counts once it is complete: closed after writing, or renamed into place (how editors
// save), or deleted. A folder created or moved in while the demo runs is watched from then on,
// and the files already in it count as changed (they may have been written before its watch
// began); a folder deleted or moved away is let go.
//
// Owns the inotify descriptor. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

class FileWatcher {
public:
    // Starts watching at once; a folder that cannot be watched is logged and left out.
    explicit FileWatcher(std::filesystem::path root);
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;
    ~FileWatcher();

    // The asset names ("assets/shaders/a.wgsl") that changed since the last call, each once, in
    // name order; empty when nothing did. Never blocks.
    std::vector<std::string> changes();

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::map<std::string, Stamp> scan() const;
#ifdef __linux__
    // Watches `folder` (an asset name) and every folder below it, adding the files in them to
    // `files` when given.
    void watch_tree(const std::string& folder, std::set<std::string>* files);
    // Stops watching `folder` and every folder below it.
    void let_go(const std::string& folder);
#endif

    std::filesystem::path root_;
    int inotify_fd_ = -1;
    std::map<int, std::string> watched_;  // watch descriptor -> folder's asset name
    std::map<std::string, Stamp> stamps_;  // the polling fallback's last scan
};
