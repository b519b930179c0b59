// Window, GL context and entry points: everything between "the process started" and "GL calls
// may be made".
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t ScreenWidth = 1280;
constexpr int32_t ScreenHeight = 720;

// Opens the platform's window and context, checks that the driver offers OpenGL 4.3 and fetches
// the entry points. Answers false with one sentence in `error` saying what failed and what to do.
bool openGraphics(int32_t width, int32_t height, bool changeDisplayMode, std::string& error);

// Parses the leading "major.minor" of a GL_VERSION string; {0, 0} when there is none.
struct GlVersion {
    int major = 0;
    int minor = 0;
};
GlVersion parseGlVersion(const char* text);
