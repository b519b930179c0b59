// Getting a context that a platform has just made current ready for the engine, the same way for
// every program that draws (the demo, capture, the studio).
#pragma once

#include "gl/gl.h"  // the entry points and gl::GetProcAddress

#include <string>

// Parses the leading "major.minor" of a GL_VERSION string; {0, 0} when there is none.
struct GlVersion {
    int major = 0;
    int minor = 0;
};
GlVersion parseGlVersion(const char* text);

// Whether a GL_RENDERER string names a renderer that draws on the CPU (Mesa's llvmpipe and
// softpipe, Microsoft's GDI "Generic" and other "Software" ones), where loading takes minutes.
bool isSoftwareRenderer(const char* renderer);

namespace gl {

// Checks that the current context offers OpenGL 4.3, fetches the entry points through `getProc`,
// turns the GL checking mode on when DEMO_GL_CHECK=1 asks for it (gl/gl_check.h), turns on cube-map
// filtering across faces and, on a core-profile context, binds the empty vertex array such a
// context needs to draw at all. `who` names the program in the message ("the demo", "capture"). Answers false with one
// sentence in `error` saying what failed and what to do.
bool prepareContext(GetProcAddress getProc, const char* who, std::string& error);

}  // namespace gl
