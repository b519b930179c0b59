// Headless keys: there is no keyboard nor mouse, so presses come only from pressKey and useMouse
// (tests, tools), and
// there is no window to change.
#include "platform/keys.h"

namespace platform {
namespace {

std::vector<KeyPress> recorded;
std::vector<MouseEvent> mouse;

}  // namespace

void startKeyRecording() {}

std::vector<KeyPress> takeKeyPresses() {
    std::vector<KeyPress> presses;
    presses.swap(recorded);
    return presses;
}

std::vector<MouseEvent> takeMouseEvents() {
    std::vector<MouseEvent> events;
    events.swap(mouse);
    return events;
}

bool makeWindowed(int32_t, int32_t) { return true; }

void setWindowTitle(const char*) {}

}  // namespace platform

namespace platform::headless {

void pressKey(Key key, bool shift) { platform::recorded.push_back({key, shift}); }
void pressKey(KeyPress press) { platform::recorded.push_back(press); }
void useMouse(MouseEvent event) { platform::mouse.push_back(event); }

}  // namespace platform::headless
