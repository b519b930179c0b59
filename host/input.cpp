#include "host/input.h"

#include "platform/platform.h"

#include <csignal>

namespace input {
namespace {

volatile std::sig_atomic_t interruptCount = 0;  // SIGINT or SIGTERM received
bool escapeSeen = false;                        // a glance saw Escape since the last pump

extern "C" void onInterrupt(int signalNumber) {
    if (interruptCount > 0) {
        // Asked twice: the show may be inside a long GL call; end now, as the default would.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    interruptCount = 1;
}

}  // namespace

void catchInterrupts() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

void reset() { escapeSeen = false; }

bool pump() {
    const bool escape = !platform::pumpMessages();
    const bool goOn = !(escape || escapeSeen || interruptCount > 0);
    escapeSeen = false;
    return goOn;
}

bool glance() {
    if (!platform::pumpMessages() || interruptCount > 0) escapeSeen = true;
    return !escapeSeen;
}

bool escapePending() { return escapeSeen || interruptCount > 0; }

}  // namespace input
