// The player's GL layer (web build only): what the engine asks of desktop GL 4.3, done with
// WebGL2.
//
// - Texture units. The engine keeps each texture bound on a unit of its own for the whole run,
//   up to unit 52; WebGL2 promises 32. Here the engine's units are a table: binding a texture
//   records it on its unit, and the texture is bound on the one real unit kept for that
//   (ScratchUnit), where the calls that follow act on it. A translated program names, on its
//   second line ("// demo-units: ..."), the engine unit of each sampler slot; before each draw
//   the textures of those units are bound onto slots 0, 1, ... .
// - Uniform locations. The engine sends every uniform to a fixed location, written in its
//   programs as "layout(location = N)", which GLSL ES 3.00 does not have. Here the qualifier is
//   taken off as a text is compiled, and the program's calls at location N go to the browser's
//   location of the uniform declared at N; asked for a location by name, the layer answers N.
//   Emscripten's own emulation (-sGL_EXPLICIT_UNIFORM_LOCATION) was used first: it maps the
//   locations of a program only once the program has been asked for one by name, which the
//   engine never does, and the browser stills test found parameters landing at other locations
//   with it. The layer reads the locations from the text it compiles, so they are the ones the
//   timeline wrote into the program.
// - Switches and parameters WebGL2 does not have (sRGB framebuffer writes, seamless cube maps,
//   the LOD bias, debug output) are left out: the output pass's screen is an sRGB texture, which
//   WebGL2 always encodes into; cube maps are always seamless; the one LOD bias is dropped.
// - glDrawBuffer becomes glDrawBuffers; drawing into colour attachment k alone (the lighting
//   maps' cube faces) moves that image to attachment 0 for the while, as WebGL2 draws a
//   program's one output into attachment 0 only; glGetTexImage, which only the lighting-map cache uses,
//   does nothing (the player keeps no cache).
// - Linking waits for the browser's background compilation where it offers one (see
//   useParallelCompile), so that the page stays responsive behind the loading bar.
// - Entry points the browser lacks (debug output, mapped buffers, 64-bit timer results) get
//   functions of their signature that do nothing (webGetProcAddress).
// - The context's profile, which WebGL2 has no query for (asking raises INVALID_ENUM), reads as
//   core: like a core context, WebGL2 draws with whatever vertex array is bound.
#pragma once

extern "C" {
void web_glBindTexture(GLenum target, GLuint texture);
void web_glTexParameterf(GLenum target, GLenum name, GLfloat value);
void web_glEnable(GLenum cap);
void web_glDisable(GLenum cap);
void web_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void web_glDrawBuffer(GLenum buffer);
void web_glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels);
void web_glGetIntegerv(GLenum name, GLint* value);
}

#ifndef DEMO_WEB_GL_IMPLEMENTATION
#  define glBindTexture web_glBindTexture
#  define glTexParameterf web_glTexParameterf
#  define glEnable web_glEnable
#  define glDisable web_glDisable
#  define glDrawArrays web_glDrawArrays
#  define glDrawBuffer web_glDrawBuffer
#  define glGetTexImage web_glGetTexImage
#  define glGetIntegerv web_glGetIntegerv
#endif

namespace gl {
// The real unit that receives the engine's binds and texture calls.
constexpr int ScratchUnit = 31;
// With KHR_parallel_shader_compile the browser compiles a program in the background: linking
// then waits by handing the page back its event loop until it is done.
void useParallelCompile(bool on);
// An entry point by name for the browser: emscripten's, wrapped where the layer above needs it,
// or a function that does nothing for one WebGL2 lacks. For gl::loadEntryPoints.
void* webGetProcAddress(const char* name);
}  // namespace gl
