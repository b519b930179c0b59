// A folder of numbered frames holds the frames of one capture: one that already holds frames
// (an earlier capture's, a longer one's) is refused rather than mixed, and while a capture writes
// into it a lock file with its process id keeps a second capture out. A lock left by a capture
// that was killed is taken over.
#pragma once

#include <filesystem>
#include <string>

// Files named as frames (frame_000000.png ...) in `folder`.
int framesIn(const std::filesystem::path& folder);

struct FramesFolderLock {
    std::filesystem::path path;  // the lock file, empty when none is held
    FramesFolderLock() = default;
    FramesFolderLock(const FramesFolderLock&) = delete;
    FramesFolderLock& operator=(const FramesFolderLock&) = delete;
    ~FramesFolderLock() { release(); }
    void release();  // removes the lock file
};

// Takes `folder` for this process. False with a sentence in `error` when another running
// capture holds it.
bool lockFramesFolder(const std::filesystem::path& folder, FramesFolderLock& lock, std::string& error);
