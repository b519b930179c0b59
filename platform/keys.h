// Keys for tools that play the show interactively, beyond the demo's Escape: each press is
// recorded, with the Shift and Control states at that moment, by the message pump (platform.h)
// and taken in order by the tool once a frame, so a press between two slow frames is not lost;
// so are the left mouse button's presses and drags. Also the window-mode and title services such
// a tool needs after platform::open.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

enum class Key : int32_t {
    Space, Left, Right, PageUp, PageDown, Home, L, H,
    Up, Down, Enter, Delete, Backspace,
    Character,  // a digit, '.', '-' or a letter other than L and H (lower case), in `character`
};

struct KeyPress {
    Key key;
    bool shift;
    bool control = false;
    char character = 0;  // for Key::Character
};

// The left mouse button, in window pixels from the top-left corner.
struct MouseEvent {
    enum Kind : int32_t { Press, Drag, Release } kind;
    int32_t x;
    int32_t y;
};

// Starts recording presses; call once after platform::open.
void startKeyRecording();

// The presses recorded since the previous call, oldest first.
std::vector<KeyPress> takeKeyPresses();

// The mouse events recorded since the previous call, oldest first.
std::vector<MouseEvent> takeMouseEvents();

// Turns the full-screen window into an ordinary one of width × height; answers false when the
// window system refuses (the show goes on full-screen). Headless: nothing to do, true.
bool makeWindowed(int32_t width, int32_t height);

// Sets the window's title; headless: ignored.
void setWindowTitle(const char* title);

}  // namespace platform

namespace platform::headless {

// Records a press as if typed (the headless backend has no keyboard).
void pressKey(Key key, bool shift = false);
void pressKey(KeyPress press);
void useMouse(MouseEvent event);

}  // namespace platform::headless
