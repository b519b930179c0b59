#include "files/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace files {

bool printToStandardOutput(const char* program, std::string_view text) {
#if !defined(_WIN32)
    // A reader that has gone is an error to tell, not a signal to die of silently.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (written) return true;
    const int failure = errno;
    std::fprintf(stderr, "%s: could not write to the standard output (%s); send it to a file or a terminal that takes it\n",
                 program, failure == ENOSPC ? "the disk is full" : failure == EPIPE ? "its reader has gone"
                          : failure == EBADF ? "it is closed" : failure != 0 ? std::strerror(failure) : "it is closed or full");
    return false;
}

}  // namespace files
