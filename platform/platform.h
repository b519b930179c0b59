// The platform layer: the few services the demo needs from the window system, chosen at build
// time (one backend per file: sdl_backend.cpp, egl_backend.cpp, win32_backend.cpp). There is one
// window and one GL context per process, current on the calling thread for the whole run; the
// backend keeps them as the process's single host object.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The window's title, as the desktop's task bar and window list show it: the show's name.
inline constexpr const char* WindowTitle = "Figure in the Lattice";

// Opens the full-screen window (or, headless, the off-screen screen) and makes a GL context
// current on this thread. `changeDisplayMode` asks the display to switch to width × height.
// Answers false with one sentence in `error` saying what failed and what to try.
bool open(int32_t width, int32_t height, bool changeDisplayMode, std::string& error);

// Handles pending window messages. Answers false when Escape is down now, was pressed since the
// previous pump, or the window was asked to close; true to go on.
bool pumpMessages();

// Shows the finished frame.
void present();


void sleep(int32_t milliseconds);

// Monotonic milliseconds since an arbitrary origin.
int64_t nowMilliseconds();

// Address of a GL function by name, or null; valid only after open.
void* getProcAddress(const char* name);
// The GL framebuffer whose picture the screen shows, for the last pass of a frame to draw into:
// 0 on Windows and on a desktop window of the picture's size; the picture's own framebuffer when
// the desktop scales it to fit a smaller display, and the off-screen sRGB screen when headless.
// Valid after open, for as long as the window stays open.
uint32_t screenFramebuffer();

// Name of the backend, for messages ("desktop (SDL2)", "headless (EGL)", "Windows").
const char* backendName();

// Gives the program's messages a way out on the console it was started from. A Windows program
// of the GUI subsystem (no console window of its own when started from the desktop) gets no
// standard streams from a console: it attaches to its parent's console, if it has one, for those
// not redirected. Nothing to do elsewhere. Call it first in main.
void attachStandardStreams();

// Tells the user about a failure that ends the program: `sentence` on stderr and, where a desktop
// user would not see stderr (Windows, started from the desktop), in a message box too.
void reportFailure(const std::string& sentence);

// Ends the context and the window and gives the display back as it was (its mode included).
// Call it on every way out; the audio device, when open, is closed before it.
void close();

}  // namespace platform
