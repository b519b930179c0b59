#include "base/interrupts.h"

#include <csignal>
#include <cstring>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

namespace interrupts {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
char leftovers[4][4096] = {};  // unlink is safe in a signal handler; the paths are set beforehand
volatile std::sig_atomic_t helper = 0;  // process group to end with the program, or 0
volatile std::sig_atomic_t firstHelper = 0;  // process group to end at the first interrupt, or 0

extern "C" void onInterrupt(int signalNumber) {
    if (stopRequested) {
#if !defined(_WIN32)
        if (helper > 0) ::kill(-helper, SIGKILL);
        for (const char* path : leftovers) {
            if (path[0] != '\0') ::unlink(path);
        }
#endif
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    stopRequested = 1;
#if !defined(_WIN32)
    if (firstHelper > 0) ::kill(-firstHelper, SIGKILL);
#endif
}

}  // namespace

void catchThem() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
#if !defined(_WIN32)
    std::signal(SIGHUP, onInterrupt);
#endif
}

bool stopAsked() { return stopRequested != 0; }

void ignoreBrokenPipes() {
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void endOnAbruptEnd(int processId) { helper = processId; }
void endAtFirstInterrupt(int processId) {
    firstHelper = processId;
#if !defined(_WIN32)
    // An interrupt that came while it was being started has been missed by the handler.
    if (processId > 0 && stopRequested) ::kill(-processId, SIGKILL);
#endif
}

void removeOnAbruptEnd(const std::string& path) {
    for (char* slot : leftovers) {
        // Skips slots in use; a path that does not fit with its closing zero finds no slot at all.
        if (slot[0] != '\0' || path.size() >= sizeof leftovers[0]) continue;
        std::memcpy(slot, path.c_str(), path.size() + 1);
        return;
    }
}

}  // namespace interrupts
