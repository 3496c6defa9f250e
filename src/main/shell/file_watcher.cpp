/*
 * Reports which asset files under <root>/assets changed between calls, using one of two modes
 * chosen in the constructor. When inotify_init1 succeeds, watch_tree adds a watch per folder and
 * records it in watched_, and changes() drains the non-blocking descriptor, turning events into
 * asset names and adding or dropping watches as folders come and go. Otherwise the constructor
 * stores a first scan() in stamps_, and each call to changes() rescans and compares against it.
 * Both modes collect names in a std::set, so the result is sorted and has no duplicates.
 */
#include "main/shell/file_watcher.h"

#include <cstdint>
#include <system_error>

#include <spdlog/spdlog.h>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace {

// `folder` (an asset name, "assets" or below) and every folder below it, as asset names
// ("assets", "assets/shaders").
std::vector<std::string> folders_under(const fs::path& root, const std::string& folder) {
    // Errors are swallowed. A missing folder gives an empty list, and an error during the walk
    // ends it with the folders found so far.
    std::vector<std::string> folders;
    std::error_code error;
    if (!fs::is_directory(root / folder, error)) return folders;
    folders.push_back(folder);
    for (fs::recursive_directory_iterator it(root / folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error)) {
            // Names are relative to root and use generic '/' separators, so they match the asset
            // names built elsewhere on every platform.
            folders.push_back(fs::relative(it->path(), root, error).generic_string());
        }
    }
    return folders;
}

std::vector<std::string> asset_folders(const fs::path& root) {
    return folders_under(root, "assets");
}

#ifdef __linux__
// Creation only matters for folders (a file counts once it is closed); IN_IGNORED, which the
// kernel sends when a watched folder goes, needs no flag.
constexpr std::uint32_t kWatchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_CREATE;
#endif

}  // namespace

FileWatcher::FileWatcher(fs::path root) : root_(std::move(root)) {
#ifdef __linux__
    // IN_NONBLOCK makes read fail with EAGAIN instead of waiting, which lets changes() drain the
    // queue and return. IN_CLOEXEC keeps the descriptor out of child processes.
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd_ < 0) {
        spdlog::warn("inotify unavailable ({}); checking asset files by polling",
                     std::error_code(errno, std::generic_category()).message());
    } else {
        // No files are collected here, since only events after construction count; stamps_ stays
        // empty in this mode.
        watch_tree("assets", nullptr);
        return;
    }
#endif
    // This is the polling baseline; without it, the first changes() would report every existing
    // file as new.
    stamps_ = scan();
}

#ifdef __linux__
void FileWatcher::watch_tree(const std::string& folder, std::set<std::string>* files) {
    for (const std::string& below : folders_under(root_, folder)) {
        // inotify does not recurse, so every folder in the tree gets its own watch.
        const int wd = inotify_add_watch(inotify_fd_, (root_ / below).c_str(), kWatchedEvents);
        if (wd < 0) {
            spdlog::warn("Cannot watch {}: {}", (root_ / below).string(),
                         std::error_code(errno, std::generic_category()).message());
            continue;
        }
        // Keyed by watch descriptor so that changes() can map an event's wd back to its folder's
        // asset name.
        watched_[wd] = below;
        if (files == nullptr) continue;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_ / below, error)) {
            if (entry.is_regular_file(error)) {
                files->insert(below + "/" + entry.path().filename().generic_string());
            }
        }
    }
}

void FileWatcher::let_go(const std::string& folder) {
    // The trailing slash stops "assets/shader" from also matching a sibling such as
    // "assets/shader2".
    const std::string prefix = folder + "/";
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (it->second == folder || it->second.starts_with(prefix)) {
            // Fails harmlessly for a folder already gone: the kernel dropped its watch.
            inotify_rm_watch(inotify_fd_, it->first);
            it = watched_.erase(it);
        } else {
            ++it;
        }
    }
}
#endif

FileWatcher::~FileWatcher() {
#ifdef __linux__
    if (inotify_fd_ >= 0) close(inotify_fd_);
#endif
}

// Makes one entry per regular file in every asset folder, keyed by asset name so that the result
// can be diffed against the previous scan.
std::map<std::string, FileWatcher::Stamp> FileWatcher::scan() const {
    std::map<std::string, Stamp> stamps;
    std::error_code error;
    for (const std::string& folder : asset_folders(root_)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(root_ / folder, error)) {
            if (!entry.is_regular_file(error)) continue;
            const std::string name = folder + "/" + entry.path().filename().generic_string();
            stamps[name] = Stamp{entry.file_size(error), entry.last_write_time(error)};
        }
    }
    return stamps;
}

std::vector<std::string> FileWatcher::changes() {
    std::set<std::string> changed;
#ifdef __linux__
    if (inotify_fd_ >= 0) {
        // alignas lets the buffer be read as inotify_event records. The loop below reads again
        // until the descriptor has nothing left.
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = read(inotify_fd_, buffer, sizeof buffer);
            if (got <= 0) break;  // EAGAIN: nothing more for now
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each record is the fixed header followed by len bytes of padded name, so the
                // next record starts sizeof(inotify_event) + len bytes later.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto folder = watched_.find(event->wd);
                // Events for a descriptor that let_go or IN_IGNORED already removed are skipped.
                if (folder == watched_.end()) continue;
                if (event->mask & IN_IGNORED) {  // the folder itself went
                    watched_.erase(folder);
                    continue;
                }
                // A zero len means the event concerns the watched folder itself rather than an
                // entry in it.
                if (event->len == 0) continue;
                const std::string name = folder->second + "/" + event->name;
                if (event->mask & IN_ISDIR) {
                    // A folder created or moved in gets watches for itself and everything below,
                    // and its files join the result. A folder deleted or moved away loses its
                    // watches and those of its subfolders.
                    if (event->mask & (IN_CREATE | IN_MOVED_TO)) watch_tree(name, &changed);
                    if (event->mask & (IN_DELETE | IN_MOVED_FROM)) let_go(name);
                    continue;
                }
                if (event->mask & IN_CREATE) continue;  // counted once written and closed
                changed.insert(name);
            }
        }
        return {changed.begin(), changed.end()};
    }
#endif
    // A new name or a changed size or time counts, and so does any name that has vanished since
    // the last scan. For example, a file rewritten at the same size with a newer time is reported.
    std::map<std::string, Stamp> now = scan();
    for (const auto& [name, stamp] : now) {
        const auto before = stamps_.find(name);
        if (before == stamps_.end() || !(before->second == stamp)) changed.insert(name);
    }
    for (const auto& [name, stamp] : stamps_) {
        if (!now.contains(name)) changed.insert(name);
    }
    stamps_ = std::move(now);
    return {changed.begin(), changed.end()};
}
