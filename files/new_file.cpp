/*
 * Produces a finished file by filling a randomly named one in the target's folder and renaming it
 * into place. openNewFile looks at what stands at the target and either opens it in place or goes
 * through createTemporary; the bytes then arrive by writeToNewFile or from another program, and a
 * commit or discardNewFile ends the work. NewFile holds the whole state: an empty `temporary`
 * means in place, and on POSIX `fd` also carries the lock, so closing it early gives the lock up.
 * removeDeadWritersFiles needs no NewFile: it judges leftovers by name, lock and, on POSIX, owner
 * and mode.
 */
#include "files/new_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#include <share.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace files {
namespace {

constexpr std::string_view TemporaryPrefix = ".writing-";
constexpr size_t TemporaryLetters = 8;

#if defined(_WIN32)
// Windows has no flock: a file opened with no sharing cannot be opened again while its writer
// has it open, which tells a live writer's file as well.
int createExclusive(const std::filesystem::path& path) {
    int fd = -1;
    _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}
int openInPlace(const std::filesystem::path& path) { return _wopen(path.c_str(), _O_WRONLY | _O_BINARY); }
long long writeSome(int fd, const char* data, size_t n) { return _write(fd, data, static_cast<unsigned>(n)); }
int closeFile(int fd) { return _close(fd); }
bool keepMode(int, const std::filesystem::path&) { return true; }
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    return _wrename(from.c_str(), to.c_str()) == 0;  // never replaces on Windows
}
#else
// The mode a new file gets from the umask, read once (umask can only be read by setting it).
mode_t newFileMode() {
    // fchmod ignores the umask, so it is applied by hand here: a umask of 022 gives 0666 & ~022 =
    // 0644. The umask belongs to the whole process, so the static keeps the moment in which it is
    // changed to a single one.
    static const mode_t mode = [] {
        const mode_t mask = ::umask(077);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

// Tries an unnamed file first and falls back to a named one. Answers the locked descriptor, or -1
// with errno set, where EEXIST tells createTemporary to draw another name.
int createLocked(const std::filesystem::path& folder, const std::filesystem::path& path) {
#if defined(O_TMPFILE)
    // Unnamed until locked: the name appears with its lock already held.
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", unnamed);
        // linkat fails with EEXIST rather than replacing a file. AT_SYMLINK_FOLLOW makes it link
        // the open file behind the /proc entry, not the entry itself.
        if (::flock(unnamed, LOCK_EX) == 0 && ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return unnamed;
        const int failure = errno;
        ::close(unnamed);
        // A taken name would fail the named way too, so it goes straight back to the caller; other
        // failures fall through to that way.
        if (failure == EEXIST) {
            errno = EEXIST;
            return -1;
        }
    }
#endif
    // Where files cannot be made unnamed (NFS, for one): made without permissions, so that no one
    // opens it before it is locked, then given them.
    (void)folder;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX) != 0 || ::fchmod(fd, newFileMode()) != 0) {
        // unlink and close may overwrite errno, which the caller turns into the reason.
        const int failure = errno;
        ::unlink(path.c_str());
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

// Non-blocking while opening, so a FIFO without a reader is refused rather than waited for.
int openInPlace(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Blocking is restored once open, so that a slow reader makes later writes wait instead of
    // failing with EAGAIN.
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
long long writeSome(int fd, const char* data, size_t n) { return ::write(fd, data, n); }
int closeFile(int fd) { return ::close(fd); }

// A file replaced keeps the permissions it had (a private 600 stays private).
bool keepMode(int fd, const std::filesystem::path& target) {
    struct stat status {};
    // With no regular file to replace there is no mode to keep, and the new file stays as it was
    // created.
    if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
    return ::fchmod(fd, status.st_mode & 07777) == 0;
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two errors mean that the flag or the call is unsupported; any other, EEXIST among
    // them, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without the flag: a new link fails where a file is, then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}
#endif

std::string randomLetters() {
    static constexpr char Letters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    // Eight base-62 digits give about 2.18e14 names, well within 64 bits, so the divisions do not
    // run out of bits. The counter changes the value between calls that see the same clock and
    // random words.
    uint64_t bits = (uint64_t(device()) << 32) ^ device() ^
                    uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull ^
                    counter.fetch_add(1);
    std::string letters;
    for (size_t i = 0; i < TemporaryLetters; ++i, bits /= 62) letters += Letters[bits % 62];
    return letters;
}

bool createTemporary(const std::filesystem::path& folder, NewFile& file, std::string& reason) {
    const std::filesystem::path in = folder.empty() ? std::filesystem::path(".") : folder;
    // A name already taken is worth another draw, up to 100 times; a full disk or a refused folder
    // would fail the same way again, so it ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary = in / (std::string(TemporaryPrefix) + randomLetters());
#if defined(_WIN32)
        file.fd = createExclusive(file.temporary);
#else
        file.fd = createLocked(in, file.temporary);
#endif
        if (file.fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    reason = writeFailureText(errno);
    file.temporary.clear();
    return false;
}

}  // namespace

std::string writeFailureText(int error) {
    switch (error) {
    case ENOSPC: return "the disk is full";
#if defined(EDQUOT)
    case EDQUOT: return "the disk quota is used up";
#endif
    case EROFS: return "the disk is read-only";
    case EACCES:
    case EPERM: return "permission denied";
    case EFBIG: return "the file grew too large for the disk";
    case EIO: return "the disk reported an input/output error";
    case ENOENT: return "no such file or folder";
    case ENXIO: return "nothing is reading from it";
    case ENAMETOOLONG: return "the name is too long";
    default: return std::strerror(error);
    }
}

bool isTemporaryName(std::string_view name) {
    // The length is checked first: 9 characters of prefix and 8 letters make 17, so `.writing-abc`
    // is refused before its characters are looked at.
    if (name.size() != TemporaryPrefix.size() + TemporaryLetters || name.substr(0, TemporaryPrefix.size()) != TemporaryPrefix)
        return false;
    for (const char c : name.substr(TemporaryPrefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

bool openNewFile(const std::filesystem::path& target, NewFile& file, std::string& reason) {
    // Overwrites the old descriptor without closing it, so a NewFile used before must have been
    // committed or discarded.
    file = NewFile{};
    std::error_code failure;
    file.target = target;
    // A rename over a link would replace the link itself, so the file it leads to becomes the
    // target, and the temporary file goes into that file's folder.
    if (std::filesystem::is_symlink(target, failure)) {
        const std::filesystem::path named = std::filesystem::canonical(target, failure);
        if (!failure) file.target = named;
    }
    const std::filesystem::file_status status = std::filesystem::status(file.target, failure);
    if (std::filesystem::is_directory(status)) {
        reason = "it is a folder";
        return false;
    }
    if (std::filesystem::is_block_file(status)) {
        reason = "it is a disk device, not a file";
        return false;
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        file.fd = openInPlace(file.target);
        if (file.fd < 0) {
            reason = writeFailureText(errno);
            return false;
        }
        return true;
    }
    std::filesystem::path folder = file.target.parent_path();
    // A bare name such as `out.mkv` has an empty parent path, which stands for the current folder.
    if (folder.empty()) folder = ".";
    if (std::filesystem::status(folder, failure).type() == std::filesystem::file_type::not_found) {
        reason = "its folder does not exist";
        return false;
    }
    return createTemporary(folder, file, reason);
}

bool openScratchFile(const std::filesystem::path& folder, NewFile& file, std::string& reason) {
    file = NewFile{};
    return createTemporary(folder, file, reason);
}

bool writeToNewFile(NewFile& file, const void* data, size_t size, std::string& reason) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // One call takes at most 1 GiB, which fits the unsigned count of Windows' _write; 2.5 GiB
        // takes at least three calls.
        const size_t chunk = size < (size_t{1} << 30) ? size : (size_t{1} << 30);
        const long long n = writeSome(file.fd, bytes, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk rather
            // than tried again for ever.
            reason = writeFailureText(n < 0 ? errno : ENOSPC);
            return false;
        }
        // A call may take fewer bytes than offered; the loop goes on from the first byte not yet
        // taken.
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool closeNewFile(NewFile& file, std::string& reason) {
    if (file.fd < 0) return true;
#if defined(_WIN32)
    const bool inPlace = true;  // no other program opens it by name here
#else
    const bool inPlace = file.temporary.empty();  // a file in the making keeps its lock
#endif
    // Closing would drop the flock and let removeDeadWritersFiles take the file while another
    // program still works on it by name.
    if (!inPlace) return true;
    const int closed = closeFile(file.fd);
    file.fd = -1;
    // After EINTR the descriptor counts as closed: a second close could hit a number that has
    // since been given to another file.
    if (closed != 0 && errno != EINTR) {
        reason = writeFailureText(errno);
        return false;
    }
    return true;
}

bool commitNewFile(NewFile& file, std::string& reason) {
    if (file.temporary.empty()) return closeNewFile(file, reason);
    // The permissions are set before the rename, so the target's name never shows the new content
    // under a wider mode than the old file had.
    if (file.fd >= 0 && !keepMode(file.fd, file.target)) {
        reason = writeFailureText(errno);
        discardNewFile(file);
        return false;
    }
#if defined(_WIN32)
    // The file was opened without sharing, which would make Windows refuse the rename while it is
    // open.
    if (file.fd >= 0 && closeFile(file.fd) != 0) {
        file.fd = -1;
        reason = writeFailureText(errno);
        discardNewFile(file);
        return false;
    }
    file.fd = -1;
#endif
    std::error_code failure;
    // On POSIX the lock is still held here, so a tidy-up cannot remove the file before it has its
    // final name.
    std::filesystem::rename(file.temporary, file.target, failure);
    if (failure) {
        reason = failure.message();
        discardNewFile(file);
        return false;
    }
    file.temporary.clear();
    if (file.fd >= 0 && closeFile(file.fd) != 0 && errno != EINTR) {
        file.fd = -1;
        reason = writeFailureText(errno);
        return false;
    }
    file.fd = -1;
    return true;
}

bool commitNewFileAs(NewFile& file, const std::filesystem::path& name, std::string& reason) {
#if defined(_WIN32)
    if (file.fd >= 0) closeFile(file.fd);
    file.fd = -1;
#endif
    if (!renameWithoutReplacing(file.temporary, name)) {
        const int failure = errno;
        reason = writeFailureText(failure);
        errno = failure;  // EEXIST tells the caller to try another name
        return false;
    }
    // The name now belongs to the finished file; clearing it keeps a later discardNewFile from
    // trying to remove anything.
    file.temporary.clear();
    if (file.fd >= 0) closeFile(file.fd);
    file.fd = -1;
    return true;
}

void discardNewFile(NewFile& file) {
    std::error_code ignored;
    // Removed while still locked: no tidy-up can take it for a gone writer's in between.
    if (!file.temporary.empty()) std::filesystem::remove(file.temporary, ignored);
    // Written in place, there is only a descriptor to close: bytes already sent to the device or
    // FIFO stay sent.
    if (file.fd >= 0) closeFile(file.fd);
    file.fd = -1;
    file.temporary.clear();
}

bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string& reason) {
    NewFile file;
    if (!openNewFile(target, file, reason)) return false;
    if (!writeToNewFile(file, bytes.data(), bytes.size(), reason)) {
        discardNewFile(file);
        return false;
    }
    // No discard is needed on failure here, because commitNewFile cleans up after itself.
    return commitNewFile(file, reason);
}

int removeDeadWritersFiles(const std::filesystem::path& folder) {
    std::error_code failure;
    int removed = 0;
    for (auto it = std::filesystem::directory_iterator(folder, failure); !failure && it != std::filesystem::directory_iterator();
         it.increment(failure)) {
        const std::filesystem::path path = it->path();
        if (!isTemporaryName(path.filename().string())) continue;
#if defined(_WIN32)
        int fd = -1;
        if (_wsopen_s(&fd, path.c_str(), _O_RDWR | _O_BINARY, _SH_DENYRW, 0) != 0 || fd < 0) continue;  // its writer has it
        _close(fd);
        if (_wunlink(path.c_str()) == 0) ++removed;
#else
        // Never through a link, never blocking on a FIFO; only a regular file of this user's.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, named {};
        // Mode 0 marks a file that createLocked has made but not yet locked, which a privileged
        // user could open, so it is passed over. The lock is tried without waiting, since a held
        // one means a live writer. Comparing inode and device afterwards makes sure that the name
        // still leads to the file just locked, not to another one put there since it was opened.
        const bool gone = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                          (opened.st_mode & 0777) != 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
        // Unlinked before the close, so the lock is held until the name is gone.
        if (gone && ::unlink(path.c_str()) == 0) ++removed;
        ::close(fd);
#endif
    }
    return removed;
}

}  // namespace files
