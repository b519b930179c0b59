// A folder of numbered frames holds the frames of one capture: one that already holds frames
// (an earlier capture's, a longer one's) is refused rather than mixed, and while a capture writes
// into it, the lock it holds on the folder's .capture.lock (flock, dropped by the kernel however
// the capture ends) keeps a second capture out. A lock never goes stale: there is no process id
// to outlive its process.
#pragma once

#include <filesystem>
#include <string>

// Files named as frames (frame_000000.png ...) in `folder`.
int framesIn(const std::filesystem::path& folder);

struct FramesFolderLock {
    std::filesystem::path path;  // the lock file, empty when none is held
    int fd = -1;                 // holds the lock
    FramesFolderLock() = default;
    FramesFolderLock(const FramesFolderLock&) = delete;
    FramesFolderLock& operator=(const FramesFolderLock&) = delete;
    ~FramesFolderLock() { release(); }
    void release();  // removes the lock file and lets go of the lock
};

// Takes `folder` for this process, and checks again under the lock that it holds no frames. False
// with a sentence in `error` when another running capture holds it, it holds frames, or the lock's
// name is taken by something that is not a lock file.
bool lockFramesFolder(const std::filesystem::path& folder, FramesFolderLock& lock, std::string& error);

// The sentence for a folder that already holds `frames` frames.
std::string holdsFramesText(const std::string& folder, int frames);
