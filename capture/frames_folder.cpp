#include "capture/frames_folder.h"

#include "files/new_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isFrameName(const std::string& name) {
    int number = 0, used = 0;
    return std::sscanf(name.c_str(), "frame_%6d.png%n", &number, &used) == 1 && size_t(used) == name.size() &&
           name.size() == 16;
}

// The process id in a lock file, or -1.
long lockOwner(const fs::path& path) {
    std::ifstream in(path);
    long id = -1;
    in >> id;
    return in ? id : -1;
}

}  // namespace

int framesIn(const fs::path& folder) {
    std::error_code failure;
    int count = 0;
    for (auto it = fs::directory_iterator(folder, failure); !failure && it != fs::directory_iterator(); it.increment(failure)) {
        if (isFrameName(it->path().filename().string())) ++count;
    }
    return count;
}

void FramesFolderLock::release() {
    if (path.empty()) return;
    std::error_code ignored;
    fs::remove(path, ignored);
    path.clear();
}

bool lockFramesFolder(const fs::path& folder, FramesFolderLock& lock, std::string& error) {
    const fs::path path = folder / ".capture.lock";
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const std::string id = std::to_string(::getpid()) + "\n";
            const bool written = ::write(fd, id.data(), id.size()) == static_cast<ssize_t>(id.size());
            ::close(fd);
            if (written) {
                lock.path = path;
                return true;
            }
            break;
        }
        if (errno != EEXIST) break;
        const long owner = lockOwner(path);
        if (owner > 0 && files::processRunning(owner)) {
            error = "another capture (process " + std::to_string(owner) + ") is writing frames into " + folder.string() +
                    "; wait for it to end or name another folder";
            return false;
        }
        std::error_code ignored;
        fs::remove(path, ignored);  // left by a capture that no longer runs
    }
    error = "cannot write into the folder " + folder.string() + "; choose another --output";
    return false;
}
