/*
 * Reads a whole regular file into a string under a size limit. readFile opens first and then
 * examines the open descriptor, so kind and size belong to the very file it goes on to read, even
 * if the path is replaced meanwhile. Thin wrappers hide the differences between Windows and POSIX
 * calls, and byteCountText words the limit in the message for a file that is too large.
 */
#include "files/read_file.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace files {
namespace {

#if defined(_WIN32)
using Stat = struct _stat64;
int openForReading(const std::filesystem::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
int statOf(int fd, Stat& s) { return _fstat64(fd, &s); }
bool isFolder(const Stat& s) { return (s.st_mode & _S_IFMT) == _S_IFDIR; }
bool isRegular(const Stat& s) { return (s.st_mode & _S_IFMT) == _S_IFREG; }
long long readSome(int fd, char* into, size_t n) { return _read(fd, into, static_cast<unsigned>(n)); }
void closeFile(int fd) { _close(fd); }
#else
using Stat = struct stat;
// Non-blocking, so that opening a FIFO without a writer returns at once and is refused below.
int openForReading(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}
int statOf(int fd, Stat& s) { return ::fstat(fd, &s); }
bool isFolder(const Stat& s) { return S_ISDIR(s.st_mode); }
bool isRegular(const Stat& s) { return S_ISREG(s.st_mode); }
long long readSome(int fd, char* into, size_t n) { return ::read(fd, into, n); }
void closeFile(int fd) { ::close(fd); }
#endif

// Closes the descriptor on every return from readFile once the open has succeeded.
struct Closer {
    int fd;
    ~Closer() { closeFile(fd); }
};

}  // namespace

// Uses the largest unit that divides the count exactly, so nothing is rounded: 16777216 is "16
// MiB", 1025 MiB stays "1025 MiB", and 1536 is "1536 bytes".
std::string byteCountText(size_t bytes) {
    constexpr size_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
    if (bytes >= GiB && bytes % GiB == 0) return std::to_string(bytes / GiB) + " GiB";
    if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
    if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string_view withoutByteOrderMark(std::string_view text) {
    // substr(0, 3) of a shorter text is just that text, so empty input passes through. The result
    // is a view into the caller's characters and must not outlive them.
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

ReadOutcome readFile(const std::filesystem::path& path, size_t maxBytes, std::string& bytes, std::string& reason) {
    bytes.clear();
    reason.clear();
#if defined(_WIN32)
    // Windows refuses to open a folder at all, with a code that does not say so.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        reason = "is a folder, not a file";
        return ReadOutcome::NotAFile;
    }
#endif
    const int fd = openForReading(path);
    if (fd < 0) {
        // Saved first, because building the message may change errno before it is compared.
        const int error = errno;
        reason = std::strerror(error);
        return error == ENOENT || error == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    const Closer closer{fd};
    Stat status{};
    if (statOf(fd, status) != 0) {
        reason = std::strerror(errno);
        return ReadOutcome::Failed;
    }
    if (isFolder(status)) {
        reason = "is a folder, not a file";
        return ReadOutcome::NotAFile;
    }
    if (!isRegular(status)) {
        reason = "is not a regular file (a FIFO, a device or a socket)";
        return ReadOutcome::NotAFile;
    }
    const auto tooLarge = [&] {
        bytes.clear();
        reason = "holds more than " + byteCountText(maxBytes);
        return ReadOutcome::TooLarge;
    };
    // Tested before the resize, so the limit also bounds the memory taken for the file.
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxBytes) return tooLarge();

    // The size may change while reading; whatever is there at the end is read, within the limit.
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t filled = 0;
    char spare[4096];
    while (true) {
        // Once the expected size is filled, reads go to `spare`, including the last one that
        // returns 0 at the end. If a 100-byte file has grown to 150, the extra 50 arrive there and
        // are appended; with a limit of 120 the file is refused instead.
        char* into = filled < bytes.size() ? bytes.data() + filled : spare;
        const size_t room = filled < bytes.size() ? bytes.size() - filled : sizeof spare;
        const long long n = readSome(fd, into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            bytes.clear();
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        if (into == spare) {
            if (filled + static_cast<size_t>(n) > maxBytes) return tooLarge();
            bytes.append(spare, static_cast<size_t>(n));
        }
        filled += static_cast<size_t>(n);
    }
    // Cuts off the zero bytes left by the first resize when the file shrank while being read.
    bytes.resize(filled);
    return ReadOutcome::Read;
}

}  // namespace files
