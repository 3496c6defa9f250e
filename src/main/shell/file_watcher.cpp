#include "main/shell/file_watcher.h"

#include <set>
#include <system_error>

#include <spdlog/spdlog.h>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace {

// The asset folder and every folder below it, as asset names ("assets", "assets/shaders").
std::vector<std::string> asset_folders(const fs::path& root) {
    std::vector<std::string> folders;
    std::error_code error;
    if (!fs::is_directory(root / "assets", error)) return folders;
    folders.push_back("assets");
    for (fs::recursive_directory_iterator it(root / "assets", error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error)) {
            folders.push_back(fs::relative(it->path(), root, error).generic_string());
        }
    }
    return folders;
}

}  // namespace

FileWatcher::FileWatcher(fs::path root) : root_(std::move(root)) {
#ifdef __linux__
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd_ < 0) {
        spdlog::warn("inotify unavailable ({}); checking asset files by polling",
                     std::error_code(errno, std::generic_category()).message());
    } else {
        for (const std::string& folder : asset_folders(root_)) {
            const int wd =
                inotify_add_watch(inotify_fd_, (root_ / folder).c_str(),
                                  IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM);
            if (wd < 0) {
                spdlog::warn("Cannot watch {}: {}", (root_ / folder).string(),
                             std::error_code(errno, std::generic_category()).message());
            } else {
                watched_[wd] = folder;
            }
        }
        return;
    }
#endif
    stamps_ = scan();
}

FileWatcher::~FileWatcher() {
#ifdef __linux__
    if (inotify_fd_ >= 0) close(inotify_fd_);
#endif
}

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
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = read(inotify_fd_, buffer, sizeof buffer);
            if (got <= 0) break;  // EAGAIN: nothing more for now
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto folder = watched_.find(event->wd);
                if (folder == watched_.end() || event->len == 0 || (event->mask & IN_ISDIR)) {
                    continue;
                }
                changed.insert(folder->second + "/" + event->name);
            }
        }
        return {changed.begin(), changed.end()};
    }
#endif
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
