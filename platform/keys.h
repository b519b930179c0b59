// Keys for tools that play the show interactively, beyond the demo's Escape: each press is
// recorded, with the Shift state at that moment, by the message pump (platform.h) and taken in
// order by the tool once a frame, so a press between two slow frames is not lost. Also the
// window-mode and title services such a tool needs after platform::open.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

enum class Key : int32_t { Space, Left, Right, PageUp, PageDown, Home, L, H };

struct KeyPress {
    Key key;
    bool shift;
};

// Starts recording presses; call once after platform::open.
void startKeyRecording();

// The presses recorded since the previous call, oldest first.
std::vector<KeyPress> takeKeyPresses();

// Turns the full-screen window into an ordinary one of width × height; answers false when the
// window system refuses (the show goes on full-screen). Headless: nothing to do, true.
bool makeWindowed(int32_t width, int32_t height);

// Sets the window's title; headless: ignored.
void setWindowTitle(const char* title);

}  // namespace platform

namespace platform::headless {

// Records a press as if typed (the headless backend has no keyboard).
void pressKey(Key key, bool shift = false);

}  // namespace platform::headless
