// Reading a whole file from disk, the one way every program here does it (the tools, the studio,
// the lighting-map cache). The file is opened without blocking and its kind and size are checked
// before a byte is read: a folder, a FIFO, a device such as /dev/zero or a huge sparse file in the
// place of a file is refused with a reason instead of hanging, throwing or filling memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace files {

enum class ReadOutcome {
    Read,      // `bytes` holds the whole file
    Missing,   // nothing is there (or a folder on the way is missing)
    NotAFile,  // a folder, FIFO, device or socket is there
    TooLarge,  // the file holds more than the caller's limit
    Failed,    // it could not be opened or read (permissions, I/O error)
};

// Reads the regular file at `path` into `bytes` when it holds at most `maxBytes` bytes. Anything
// else leaves `bytes` empty and says why in `reason`: "is a folder, not a file", "holds more than
// 16 MiB", or the system's words ("No such file or directory").
ReadOutcome readFile(const std::filesystem::path& path, size_t maxBytes, std::string& bytes, std::string& reason);

// "16 MiB", "512 KiB", "100 bytes": a limit as a person reads it.
std::string byteCountText(size_t bytes);

// The text without a UTF-8 byte order mark at its start, which some editors write into text files.
std::string_view withoutByteOrderMark(std::string_view text);

}  // namespace files
