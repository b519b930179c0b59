#include "capture/frames_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isFrameName(const std::string& name) {
    int number = 0, used = 0;
    return std::sscanf(name.c_str(), "frame_%6d.png%n", &number, &used) == 1 && size_t(used) == name.size() &&
           name.size() == 16;
}

// What stands at the lock's name when it is no file a lock can be held on.
std::string notALockFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "";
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

std::string holdsFramesText(const std::string& folder, int frames) {
    return folder + " already holds " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
           " of another capture; empty it or name another folder";
}

void FramesFolderLock::release() {
    // Removed while held, so no capture can take the name's old file after this one let go.
    if (!path.empty()) ::unlink(path.c_str());
    if (fd >= 0) ::close(fd);
    fd = -1;
    path.clear();
}

bool lockFramesFolder(const fs::path& folder, FramesFolderLock& lock, std::string& error) {
    const fs::path path = folder / ".capture.lock";
    const std::string remove = "; remove it (nothing holds it) and capture again";
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Never through a link, never waiting on a FIFO.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        struct stat opened {};
        if (fd < 0) {
            const int failure = errno;
            struct stat there {};
            if (::lstat(path.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) {
                error = path.string() + " is a symbolic link, not the folder's lock file" + remove;
            } else if (::lstat(path.c_str(), &there) == 0 && !notALockFile(there.st_mode).empty()) {
                error = path.string() + " is " + notALockFile(there.st_mode) + ", not the folder's lock file" + remove;
            } else {
                error = "cannot make the lock file " + path.string() + " (" + std::strerror(failure) +
                        "); choose another --output";
            }
            return false;
        }
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            error = path.string() + " is " + notALockFile(opened.st_mode) + ", not the folder's lock file" + remove;
            ::close(fd);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            error = "another capture is writing frames into " + folder.string() + "; wait for it to end or name another folder";
            return false;
        }
        // The file locked must still be the one under the name: a capture that ended in between
        // removed it, and the next one makes a new one.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            lock.path = path;
            lock.fd = fd;
            // Checked again now that no other capture can write here: frames written since the
            // options were read (by a capture that held the lock then) are seen.
            if (const int frames = framesIn(folder); frames > 0) {
                lock.release();
                error = holdsFramesText(folder.string(), frames);
                return false;
            }
            return true;
        }
        ::close(fd);
    }
    error = "could not take the lock " + path.string() + "; capture again";
    return false;
}
