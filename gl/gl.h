// The GL API as the program sees it: types and constants from the system's headers, the GL 1.1
// functions that the system's GL library exports directly, and the entry points fetched by name
// after the context exists (gl/entry_points.h). Include this header, never the system's GL
// headers, so that no prototype of a fetched function is ever in view. The web build takes the
// same desktop header for types and constants (from the build's khronos/ folder) and calls
// WebGL2 through emscripten's GL library, with a thin layer between (gl/web_gl.h).
#pragma once

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#  include <GL/gl.h>  // GL 1.1 prototypes, exported by opengl32.dll
#  include <GL/glext.h>
#else
#  include <GL/glcorearb.h>  // types, constants and function-pointer types; no prototypes

// GL 1.1 functions, linked directly from the system's GL library.
extern "C" {
GLAPI void APIENTRY glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
GLAPI void APIENTRY glClear(GLbitfield mask);
GLAPI void APIENTRY glFlush(void);
GLAPI void APIENTRY glEnable(GLenum cap);
GLAPI void APIENTRY glDisable(GLenum cap);
GLAPI GLboolean APIENTRY glIsEnabled(GLenum cap);
GLAPI void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
GLAPI void APIENTRY glGenTextures(GLsizei n, GLuint* textures);
GLAPI void APIENTRY glBindTexture(GLenum target, GLuint texture);
GLAPI void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                                 GLint border, GLenum format, GLenum type, const void* pixels);
GLAPI void APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param);
GLAPI void APIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param);
GLAPI void APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures);
GLAPI void APIENTRY glDrawBuffer(GLenum buf);
GLAPI void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count);
GLAPI void APIENTRY glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                        GLsizei width, GLsizei height);
// Beyond the show itself: version check, diagnostics, read-back for tests and capture.
GLAPI const GLubyte* APIENTRY glGetString(GLenum name);
GLAPI GLenum APIENTRY glGetError(void);
GLAPI void APIENTRY glGetIntegerv(GLenum pname, GLint* data);
GLAPI void APIENTRY glGetFloatv(GLenum pname, GLfloat* data);
GLAPI void APIENTRY glReadBuffer(GLenum src);
GLAPI void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 void* pixels);
GLAPI void APIENTRY glPixelStorei(GLenum pname, GLint param);
GLAPI void APIENTRY glFinish(void);
GLAPI void APIENTRY glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels);
GLAPI void APIENTRY glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params);
GLAPI void APIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params);
// The studio's heads-up text, blended over the picture.
GLAPI void APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                    GLsizei height, GLenum format, GLenum type, const void* pixels);
GLAPI void APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor);
}
#endif

#include "gl/entry_points.h"

#if defined(__EMSCRIPTEN__)
#  include "gl/web_gl.h"  // the calls a browser's WebGL2 answers differently
#endif
