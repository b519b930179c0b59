/*
 * Reports changes under a set of folders in one of two ways chosen by start: inotify events when a
 * descriptor could be opened, otherwise a comparison of two snapshots of modification times. A
 * descriptor of -1 selects the snapshots. The inotify way keeps its map of watches in step as
 * folders are made, moved and removed, and queues lost asked-for folders until takeGone collects
 * them. Call start before changed; stop drops the watches and the snapshot.
 */
#include "studio/file_watch.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace studio {
namespace {

constexpr int64_t ScanIntervalMilliseconds = 250;

std::map<std::string, std::filesystem::file_time_type> scan(const std::vector<std::string>& folders) {
    std::map<std::string, std::filesystem::file_time_type> times;
    std::error_code ec;
    for (const std::string& folder : folders) {
        // A folder that cannot be opened gives the end iterator at once and adds nothing, so its
        // files count as a difference once it appears.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) times[it->path().string()] = it->last_write_time(ec);
        }
        ec.clear();
    }
    return times;
}

#if defined(__linux__)
// IN_CLOSE_WRITE comes when the writer closes the file, after its content is complete; IN_MOVED_TO
// catches editors that save to a temporary file and rename it over the old one. IN_ONLYDIR makes
// the add fail for anything but a directory.
constexpr uint32_t WatchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                               IN_MOVE_SELF | IN_ONLYDIR;
#endif

}  // namespace

// Adds a watch to the folder and every folder below it (one already watched keeps its watch).
void FileWatch::watchTree(const std::string& folder) {
#if defined(__linux__)
    const auto add = [&](const std::string& path) {
        // For a folder already watched inotify returns the same descriptor, so adding it again
        // just refreshes the stored path.
        const int wd = inotify_add_watch(inotify, path.c_str(), WatchMask);
        if (wd >= 0) watched[wd] = path;
        return wd >= 0;
    };
    if (!add(folder)) return;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) add(it->path().string());
    }
#else
    (void)folder;
#endif
}

// Watches the asked-for folders that have no watch yet and exist now; true when any came back.
bool FileWatch::watchMissingFolders() {
    bool any = false;
    for (const std::string& folder : folders) {
        bool has = false;
        for (const auto& [wd, path] : watched) has = has || path == folder;
        if (has || !std::filesystem::is_directory(folder)) continue;
        watchTree(folder);
        any = true;
    }
    return any;
}

void FileWatch::start(const std::vector<std::string>& asked) {
    folders = asked;
    watched.clear();
#if defined(__linux__)
    inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify >= 0) {
        for (const std::string& folder : folders) {
            if (std::filesystem::is_directory(folder)) watchTree(folder);
        }
    }
#endif
    if (inotify < 0) seen = scan(folders);
}

bool FileWatch::changed(int64_t nowMilliseconds) {
#if defined(__linux__)
    if (inotify >= 0) {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (true) {
            const ssize_t n = ::read(inotify, buffer, sizeof buffer);
            // The descriptor is non-blocking: an empty queue makes read return -1, which ends the
            // loop instead of holding up the frame.
            if (n <= 0) break;
            any = true;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto self = watched.find(event->wd);
                // Worked out before the branches below erase the entry. Subfolders are in the map
                // too, but losing one is not put into gone.
                const bool asked = self != watched.end() &&
                                   std::find(folders.begin(), folders.end(), self->second) != folders.end();
                if (event->mask & IN_IGNORED) {
                    if (asked) gone.push_back(self->second);
                    watched.erase(event->wd);  // the folder is gone
                } else if (event->mask & IN_MOVE_SELF) {
                    // Moved away: what is there now is another folder, watched when it comes.
                    if (asked) gone.push_back(self->second);
                    // Removing the watch makes the kernel queue an IN_IGNORED for it. The entry is
                    // erased by then, so that event finds no folder and gone is not filled twice.
                    inotify_rm_watch(inotify, event->wd);
                    watched.erase(event->wd);
                } else if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                    // A new folder: watch it and whatever was put into it before the watch.
                    const auto parent = watched.find(event->wd);
                    if (parent != watched.end()) watchTree(parent->second + "/" + event->name);
                }
            }
        }
        // A watched folder itself removed and made again: look for it now and then.
        if (!any && lastScanMilliseconds >= 0 && nowMilliseconds - lastScanMilliseconds < ScanIntervalMilliseconds) {
            return false;
        }
        lastScanMilliseconds = nowMilliseconds;
        // The call stands first because || would skip it whenever events had come.
        return watchMissingFolders() || any;
    }
#endif
    if (lastScanMilliseconds >= 0 && nowMilliseconds - lastScanMilliseconds < ScanIntervalMilliseconds) return false;
    lastScanMilliseconds = nowMilliseconds;
    auto now = scan(folders);
    const bool any = now != seen;
    seen = std::move(now);
    return any;
}

std::vector<std::string> FileWatch::takeGone() {
    std::vector<std::string> told;
    told.swap(gone);
    return told;
}

void FileWatch::stop() {
#if defined(__linux__)
    if (inotify >= 0) ::close(inotify);
#endif
    // With -1 here a second stop does not close the descriptor again.
    inotify = -1;
    watched.clear();
    seen.clear();
}

}  // namespace studio
