/*
 * Opens the window, then prepares GL in it; a failed opening skips the second step.
 */
#include "host/graphics.h"

#include "platform/platform.h"

bool openGraphics(int32_t width, int32_t height, bool changeDisplayMode, std::string& error) {
    return platform::open(width, height, changeDisplayMode, error) &&
           gl::prepareContext(&platform::getProcAddress, "the demo", error);
}
