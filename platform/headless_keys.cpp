// Headless keys: there is no keyboard, so presses come only from pressKey (tests, tools), and
// there is no window to change.
#include "platform/keys.h"

namespace platform {
namespace {

std::vector<KeyPress> recorded;

}  // namespace

void startKeyRecording() {}

std::vector<KeyPress> takeKeyPresses() {
    std::vector<KeyPress> presses;
    presses.swap(recorded);
    return presses;
}

bool makeWindowed(int32_t, int32_t) { return true; }

void setWindowTitle(const char*) {}

}  // namespace platform

namespace platform::headless {

void pressKey(Key key, bool shift) { platform::recorded.push_back({key, shift}); }

}  // namespace platform::headless
