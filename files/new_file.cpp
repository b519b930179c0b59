#include "files/new_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace files {
namespace {

#if defined(_WIN32)
long currentProcess() { return static_cast<long>(_getpid()); }
int createExclusive(const std::filesystem::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int openInPlace(const std::filesystem::path& path) { return _wopen(path.c_str(), _O_WRONLY | _O_BINARY); }
long long writeSome(int fd, const char* data, size_t n) { return _write(fd, data, static_cast<unsigned>(n)); }
int closeFile(int fd) { return _close(fd); }
#else
long currentProcess() { return static_cast<long>(::getpid()); }
int createExclusive(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
// Non-blocking while opening, so a FIFO without a reader is refused rather than waited for.
int openInPlace(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
long long writeSome(int fd, const char* data, size_t n) { return ::write(fd, data, n); }
int closeFile(int fd) { return ::close(fd); }
#endif

std::atomic<unsigned> counter{0};

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    // The clock and a counter keep names apart within the process; the process id, between them.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char tail[64];
    std::snprintf(tail, sizeof tail, ".tmp%ld-%llx%x", currentProcess(), static_cast<unsigned long long>(ticks) & 0xffffffull,
                  counter.fetch_add(1));
    std::filesystem::path name = target;
    name += tail;
    return name;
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
    case ENOENT: return "its folder does not exist";
    case ENXIO: return "nothing is reading from it";
    default: return std::strerror(error);
    }
}

bool openNewFile(const std::filesystem::path& target, NewFile& file, std::string& reason) {
    file = NewFile{};
    std::error_code failure;
    file.target = target;
    if (std::filesystem::is_symlink(target, failure)) {
        const std::filesystem::path named = std::filesystem::canonical(target, failure);
        if (!failure) file.target = named;
    }
    const std::filesystem::file_status status = std::filesystem::status(file.target, failure);
    if (std::filesystem::is_directory(status)) {
        reason = "it is a folder";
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary = temporaryBeside(file.target);
        file.fd = createExclusive(file.temporary);
        if (file.fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    reason = writeFailureText(errno);
    file.temporary.clear();
    return false;
}

bool writeToNewFile(NewFile& file, const void* data, size_t size, std::string& reason) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const size_t chunk = size < (size_t{1} << 30) ? size : (size_t{1} << 30);
        const long long n = writeSome(file.fd, bytes, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = writeFailureText(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool closeNewFile(NewFile& file, std::string& reason) {
    if (file.fd < 0) return true;
    const int closed = closeFile(file.fd);
    file.fd = -1;
    if (closed != 0 && errno != EINTR) {
        reason = writeFailureText(errno);
        return false;
    }
    return true;
}

bool commitNewFile(NewFile& file, std::string& reason) {
    if (!closeNewFile(file, reason)) {
        discardNewFile(file);
        return false;
    }
    if (file.temporary.empty()) return true;
    std::error_code failure;
    std::filesystem::rename(file.temporary, file.target, failure);
    if (failure) {
        reason = failure.message();
        discardNewFile(file);
        return false;
    }
    file.temporary.clear();
    return true;
}

void discardNewFile(NewFile& file) {
    if (file.fd >= 0) closeFile(file.fd);
    file.fd = -1;
    std::error_code ignored;
    if (!file.temporary.empty()) std::filesystem::remove(file.temporary, ignored);
    file.temporary.clear();
}

bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string& reason) {
    NewFile file;
    if (!openNewFile(target, file, reason)) return false;
    if (!writeToNewFile(file, bytes.data(), bytes.size(), reason)) {
        discardNewFile(file);
        return false;
    }
    return commitNewFile(file, reason);
}

long temporaryFileOwner(std::string_view name) {
    const size_t at = name.rfind(".tmp");
    if (at == std::string_view::npos) return -1;
    long id = 0;
    size_t i = at + 4;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && id < 100000000; ++i) id = id * 10 + (name[i] - '0');
    if (i == at + 4 || (i < name.size() && name[i] != '-')) return -1;
    return id;
}

bool processRunning(long id) {
    if (id <= 0) return false;
#if defined(_WIN32)
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
#endif
}

int removeDeadWritersFiles(const std::filesystem::path& folder, std::string_view prefix) {
    std::error_code failure;
    int removed = 0;
    for (auto it = std::filesystem::directory_iterator(folder, failure); !failure && it != std::filesystem::directory_iterator();
         it.increment(failure)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long owner = temporaryFileOwner(name);
        if (owner < 0 || processRunning(owner)) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored) && std::filesystem::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

}  // namespace files
