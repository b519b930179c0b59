// The headless screen and GL context a capture draws on.
#pragma once

#include <cstdint>
#include <string>

// Opens the headless screen at width × height with a GL 4.3 context and its entry points; a size
// beyond what the GL can draw into is refused before the screen is made. Answers false with one
// sentence in `error`.
bool openOffscreenGl(int32_t width, int32_t height, std::string& error);
