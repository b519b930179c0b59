// Writing a file so that its target is either left as it was or replaced by the complete new
// file, never half-written: the bytes go to a fresh file of this writer's own in the target's
// folder, which is renamed over the target only once all of it is written. A failed or stopped
// write removes it, and the target keeps what it held.
//
// Such a file in the making is named `.writing-` and eight letters or digits (short, so that any
// target name that fits its folder leaves room for it), is created only if no file of that name
// exists and never through a link (O_CREAT|O_EXCL|O_NOFOLLOW), and carries a lock (flock) that
// its writer holds until it is renamed or removed. The kernel drops the lock when the writer ends
// however it ends, so a file of this form whose lock can be taken was left by a writer that is
// gone, and only such a file is tidied away; a live writer's, on this machine or another one
// writing into a shared folder, is never touched, nor is any file of another name.
//
// A target that exists but is no regular file (a device such as /dev/null or /dev/full, a FIFO)
// is written in place: there is nothing there to keep, and a device must never be replaced.
// A replaced file keeps its permissions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace files {

struct NewFile {
    std::filesystem::path target;     // the file the user named (a symbolic link: the file it names)
    std::filesystem::path temporary;  // the file being written; empty when writing in place
    int fd = -1;                      // open, with the lock held, until committed or discarded
};

// Creates the file to write for `target`. Answers false with a phrase in `reason` ("the disk is
// full", "permission denied", ...) when it cannot.
bool openNewFile(const std::filesystem::path& target, NewFile& file, std::string& reason);

// A file of this writer's own in `folder` with no target: for files a program makes for itself
// beside its output (the music handed to ffmpeg, a list of inputs). Never written in place, never
// through a link; discardNewFile removes it.
bool openScratchFile(const std::filesystem::path& folder, NewFile& file, std::string& reason);

// Appends `size` bytes; false with the reason when the disk refuses them.
bool writeToNewFile(NewFile& file, const void* data, size_t size, std::string& reason);

// Ends the writing through the descriptor, for another program to read or write the file by name;
// the lock stays held (the file stays alive) until it is committed or discarded.
bool closeNewFile(NewFile& file, std::string& reason);

// Closes the file and renames it over the target. On failure the new file is removed.
bool commitNewFile(NewFile& file, std::string& reason);

// Renames the new file to `name` only if nothing is there yet. False with errno EEXIST when a
// file is; the new file is then kept as it was, for another name.
bool commitNewFileAs(NewFile& file, const std::filesystem::path& name, std::string& reason);

// Closes and removes the new file; the target is left as it was. Safe to call more than once.
void discardNewFile(NewFile& file);

// The whole of `bytes` as the new content of `target`, as above.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string& reason);

// What a failed write or create with this errno means to a person: "the disk is full", ...
std::string writeFailureText(int error);

// Whether `name` has the exact form of a file in the making (`.writing-` and eight letters or digits).
bool isTemporaryName(std::string_view name);

// Removes from `folder` the files in the making whose writers are gone (their lock is free),
// whatever they were written for: what a killed writer left. Answers how many it removed; a
// folder that cannot be read has none.
int removeDeadWritersFiles(const std::filesystem::path& folder);

}  // namespace files
