#include "studio/file_watch.h"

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
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) times[it->path().string()] = it->last_write_time(ec);
        }
    }
    return times;
}

}  // namespace

void FileWatch::start(const std::vector<std::string>& watched) {
    folders.clear();
    for (const std::string& folder : watched)
        if (std::filesystem::is_directory(folder)) folders.push_back(folder);
#if defined(__linux__)
    inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
    std::error_code ec;
    for (const std::string& folder : folders) {
        if (inotify < 0) break;
        if (inotify_add_watch(inotify, folder.c_str(), mask) < 0) {
            ::close(inotify);
            inotify = -1;
            break;
        }
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) inotify_add_watch(inotify, it->path().c_str(), mask);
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
            if (n <= 0) break;
            any = true;
        }
        return any;
    }
#endif
    if (lastScanMilliseconds >= 0 && nowMilliseconds - lastScanMilliseconds < ScanIntervalMilliseconds) return false;
    lastScanMilliseconds = nowMilliseconds;
    auto now = scan(folders);
    const bool any = now != seen;
    seen = std::move(now);
    return any;
}

void FileWatch::stop() {
#if defined(__linux__)
    if (inotify >= 0) ::close(inotify);
#endif
    inotify = -1;
    seen.clear();
}

}  // namespace studio
