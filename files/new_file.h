// Writing a file so that its target is either left as it was or replaced by the complete new
// file, never half-written: the bytes go to a new file beside the target under a name no other
// writer uses (`<target>.tmp<process id>-<n>`), which is renamed over the target only once all of
// it is written. A failed or stopped write removes it, and the target keeps what it held.
//
// A target that exists but is no regular file (a device such as /dev/null or /dev/full, a FIFO)
// is written in place: there is nothing there to keep, and a device must never be replaced.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace files {

struct NewFile {
    std::filesystem::path target;     // the file the user named (a symbolic link: the file it names)
    std::filesystem::path temporary;  // the file being written; empty when writing in place
    int fd = -1;                      // open for writing until committed, closed or discarded
};

// Creates the file to write for `target`. Answers false with a phrase in `reason` ("the disk is
// full", "permission denied", ...) when it cannot.
bool openNewFile(const std::filesystem::path& target, NewFile& file, std::string& reason);

// Appends `size` bytes; false with the reason when the disk refuses them.
bool writeToNewFile(NewFile& file, const void* data, size_t size, std::string& reason);

// Closes the descriptor but keeps the file, for another program to write it by name.
bool closeNewFile(NewFile& file, std::string& reason);

// Closes the file and renames it over the target. On failure the new file is removed.
bool commitNewFile(NewFile& file, std::string& reason);

// Closes and removes the new file; the target is left as it was. Safe to call more than once.
void discardNewFile(NewFile& file);

// The whole of `bytes` as the new content of `target`, as above.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string& reason);

// What a failed write or create with this errno means to a person: "the disk is full", ...
std::string writeFailureText(int error);

// The process id a temporary name of this scheme carries after `.tmp`, or -1 when `name` is not
// one. For cleaning up after writers that were killed.
long temporaryFileOwner(std::string_view name);

// Whether a process with this id is running on this machine.
bool processRunning(long id);

// Removes from `folder` the temporary files of this scheme whose writers are no longer running,
// for the targets whose names begin with `prefix`: what a killed writer left. Answers how many
// it removed; a folder that cannot be read has none.
int removeDeadWritersFiles(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace files
