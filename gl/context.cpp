#include "gl/context.h"

#include "gl/gl_check.h"

#include <cstdio>
#include <string_view>

GlVersion parseGlVersion(const char* text) {
    GlVersion v;
    // Both numbers must be read or the result is {0, 0}: "4.6.0" gives 4 and 6, while text before
    // the digits, as in "OpenGL ES 3.2", gives {0, 0}, which prepareContext refuses as too old.
    if (!text || std::sscanf(text, "%d.%d", &v.major, &v.minor) != 2) return {};
    return v;
}

bool isSoftwareRenderer(const char* renderer) {
    if (!renderer) return false;
    const std::string_view name(renderer);
    // The search is case-sensitive, hence both spellings of one word.
    for (const char* word : {"llvmpipe", "softpipe", "Software", "software"}) {
        if (name.find(word) != std::string_view::npos) return true;
    }
    return false;
}

namespace gl {

bool prepareContext(GetProcAddress getProc, const char* who, std::string& error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const GlVersion v = parseGlVersion(version);
#if defined(__EMSCRIPTEN__)
    // A browser's context is WebGL2 (OpenGL ES 3.0) by construction; the player's GL layer
    // (gl/web_gl.h) makes up what the engine asks beyond it.
    const bool tooOld = false;
    (void)v;
#else
    const bool tooOld = v.major < 4 || (v.major == 4 && v.minor < 3);
#endif
    if (tooOld) {
        error = std::string(who) + " needs OpenGL 4.3, but the driver offers " + (version ? version : "no version") +
                " (" + (renderer ? renderer : "unknown renderer") + "); update the graphics driver";
        return false;
    }

    std::string missing;
    if (!loadEntryPoints(getProc, missing)) {
        error = "the GL driver lacks " + missing + "; " + who + " needs a complete OpenGL 4.3 driver";
        return false;
    }

    if (gl_check::requested()) gl_check::install();

    // Lighting maps are sampled near their faces' edges; filtering across them hides the seams.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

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

}  // namespace gl
