// Notices saved files under a few folders (and their subfolders): inotify on Linux, a scan of
// modification times elsewhere or when inotify is unavailable. Asked once a frame; never blocks.
// A folder that is removed and made again (a whole subfolder replaced by a checkout, say) is
// watched again once it is back, whichever way it is watched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace studio {

struct FileWatch {
    std::vector<std::string> folders;                            // as asked for, present or not
    int inotify = -1;                                            // -1: scanning instead
    std::map<int, std::string> watched;                          // inotify: watch → its folder
    std::map<std::string, std::filesystem::file_time_type> seen;  // scan: file → time last seen
    int64_t lastScanMilliseconds = -1;
    std::vector<std::string> gone;                               // asked-for folders moved away or removed, not yet told

    // Starts watching; folders that do not exist yet are watched once they do.
    void start(const std::vector<std::string>& watched);
    // True when something under the folders was written, created, moved or deleted since the
    // previous call (the first call answers false).
    bool changed(int64_t nowMilliseconds);
    void stop();
    // The asked-for folders that were moved away or removed since the previous call (inotify only).
    std::vector<std::string> takeGone();

private:
    void watchTree(const std::string& folder);
    bool watchMissingFolders();
};

}  // namespace studio
