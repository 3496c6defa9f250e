// Notices changes to the loose asset files of authoring mode: every file in the folder
// "<root>/assets" and the folders below it (scene.yml, shaders, images, the built-in passes'
// WGSL). On Linux the kernel reports them (inotify, read without blocking); elsewhere each check
// compares the files' sizes and modification times with the previous check. Either way nothing
// runs between checks: the caller checks every ~150 ms from its event loop.
//
// A file counts once it is complete: closed after writing, or renamed into place (how editors
// save), or deleted. Folders created later are not watched.
//
// Owns the inotify descriptor. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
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

    std::filesystem::path root_;
    int inotify_fd_ = -1;
    std::map<int, std::string> watched_;  // watch descriptor -> folder's asset name
    std::map<std::string, Stamp> stamps_;  // the polling fallback's last scan
};
