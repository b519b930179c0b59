// Window, GL context and entry points: everything between "the process started" and "GL calls
// may be made".
#pragma once

#include "gl/context.h"  // GlVersion
#include "render/show_size.h"

#include <cstdint>
#include <string>

// Opens the platform's window and context, checks that the driver offers OpenGL 4.3 and fetches
// the entry points. Answers false with one sentence in `error` saying what failed and what to do.
bool openGraphics(int32_t width, int32_t height, bool changeDisplayMode, std::string& error);
