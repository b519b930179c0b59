/*
 * Opens the headless screen twice: a 16 × 16 one whose context tells the GL's limits, then the
 * real one if the size fits. The first is closed in between, so a refused size leaves no screen
 * open.
 */
#include "capture/offscreen_gl.h"

#include "gl/context.h"
#include "gl/gl.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

bool openAt(int32_t width, int32_t height, std::string& error) {
    return platform::open(width, height, false, error) && gl::prepareContext(&platform::getProcAddress, "capture", error);
}

}  // namespace

bool openOffscreenGl(int32_t width, int32_t height, std::string& error) {
    // A first small screen tells the limits, so a huge size is refused rather than allocated.
    if (!openAt(16, 16, error)) return false;
    GLint textureSize = 0, renderbufferSize = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // One limit serves both sides, so the smallest counts: 16384, 16384, 32768 and 8192 give 8192.
    const int32_t limit = std::min({textureSize, renderbufferSize, viewport[0], viewport[1]});
    platform::close();
    if (width > limit || height > limit) {
        error = "--size " + std::to_string(width) + "x" + std::to_string(height) + " exceeds the GL's limit of " +
                std::to_string(limit) + " pixels per side; choose a smaller size";
        return false;
    }
    return openAt(width, height, error);
}
