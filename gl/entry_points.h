// Entry points that the system's GL library does not export: fetched by name, in table order,
// once the context is current (gl::loadEntryPoints). The numbered rows are the show's own (no
// vertex attributes among them: every draw takes its positions from gl_VertexID); the rows after
// them serve diagnostics, uniform introspection, tests, core-profile contexts, capture's
// read-back, the platform backends and the benchmarks' timers: one table for every program.
//
// The pointers live in gl::entry, so that their symbols are not the GL library's functions of the
// same names (a linker warns when a variable and a function share a symbol); a using-declaration
// per row lets every call site still read `glUseProgram(program)`.
#pragma once

#include <string>

//       function-pointer type                      name
#define DEMO_GL_ENTRY_POINTS(X)                                                  \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                 /*  1 */          \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)             /*  2 */          \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)             /*  3 */          \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)               /*  4 */          \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)   /*  5 */          \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                     /*  6 */          \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)       /*  7 */          \
    X(PFNGLCREATESHADERPROC, glCreateShader)                   /*  8 */          \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                   /*  9 */          \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                 /* 10 */          \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                 /* 11 */          \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                   /* 12 */          \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                   /* 13 */          \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                     /* 14 */          \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                       /* 15 */          \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                         /* 16 */          \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                         /* 17 */          \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                         /* 18 */          \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                         /* 19 */          \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                         /* 20 */          \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                 /* 21 */          \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                   /* 22 */          \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)         /* 23 */          \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                     /* 24 */          \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)           /* 25 */          \
    X(PFNGLDEBUGMESSAGECONTROLPROC, glDebugMessageControl)     /* 26 */          \
    X(PFNGLDEBUGMESSAGECALLBACKPROC, glDebugMessageCallback)   /* 27 */          \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                         \
    X(PFNGLGETUNIFORMFVPROC, glGetUniformfv)                                     \
    X(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                 \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                               \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                               \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                         \
    X(PFNGLISPROGRAMPROC, glIsProgram)                                           \
    X(PFNGLISSHADERPROC, glIsShader)                                             \
    /* the desktop backend's picture fitted into a smaller window */             \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                               \
    X(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)                                   \
    /* capture's read-back into pixel buffers behind fences */                   \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                         \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                   \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                         \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                         \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                 \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                       \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                           \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                 \
    X(PFNGLDELETESYNCPROC, glDeleteSync)                                         \
    /* the benchmarks' timer queries */                                          \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                         \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                                   \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                                         \
    X(PFNGLENDQUERYPROC, glEndQuery)                                             \
    X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)

namespace gl::entry {
#define DEMO_GL_DECLARE_ENTRY_POINT(type, name) extern type name;
DEMO_GL_ENTRY_POINTS(DEMO_GL_DECLARE_ENTRY_POINT)
#undef DEMO_GL_DECLARE_ENTRY_POINT
}  // namespace gl::entry

#define DEMO_GL_USE_ENTRY_POINT(type, name) using gl::entry::name;
DEMO_GL_ENTRY_POINTS(DEMO_GL_USE_ENTRY_POINT)
#undef DEMO_GL_USE_ENTRY_POINT

namespace gl {

// Names of all entry points in fetch order.
extern const char* const EntryPointNames[];
extern const int EntryPointCount;

using GetProcAddress = void* (*)(const char* name);

// Fetches every entry point in table order through `getProc`. Answers false and names the
// missing functions in `missing` when any of them is absent.
bool loadEntryPoints(GetProcAddress getProc, std::string& missing);

}  // namespace gl
