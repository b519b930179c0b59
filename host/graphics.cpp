#include "host/graphics.h"

#include "gl/gl.h"
#include "platform/platform.h"

#include <cstdio>

GlVersion parseGlVersion(const char* text) {
    GlVersion v;
    if (!text || std::sscanf(text, "%d.%d", &v.major, &v.minor) != 2) return {};
    return v;
}

bool openGraphics(int32_t width, int32_t height, bool changeDisplayMode, std::string& error) {
    if (!platform::open(width, height, changeDisplayMode, error)) return false;

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GlVersion v = parseGlVersion(version);
    if (v.major < 4 || (v.major == 4 && v.minor < 3)) {
        error = std::string("the demo needs OpenGL 4.3, but the driver offers ") + (version ? version : "no version") +
                " (" + (renderer ? renderer : "unknown renderer") + "); update the graphics driver";
        return false;
    }

    std::string missing;
    if (!gl::loadEntryPoints(&platform::getProcAddress, missing)) {
        error = "the GL driver lacks " + missing + "; the demo needs a complete OpenGL 4.3 driver";
        return false;
    }

    // A core-profile context draws nothing without a vertex array bound, even an empty one.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    if (profile & GL_CONTEXT_CORE_PROFILE_BIT) {
        GLuint vertexArray = 0;
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
    }
    return true;
}
