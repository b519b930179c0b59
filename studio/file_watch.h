// Notices saved files under a few folders (and their subfolders): inotify on Linux, a scan of
// modification times elsewhere or when inotify is unavailable. Asked once a frame; never blocks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace studio {

struct FileWatch {
    std::vector<std::string> folders;
    int inotify = -1;                                            // -1: scanning instead
    std::map<std::string, std::filesystem::file_time_type> seen;  // scan: file → time last seen
    int64_t lastScanMilliseconds = -1;

    // Starts watching; folders that do not exist are skipped.
    void start(const std::vector<std::string>& watched);
    // True when something under the folders was written, created, moved or deleted since the
    // previous call (the first call answers false).
    bool changed(int64_t nowMilliseconds);
    void stop();
};

}  // namespace studio
