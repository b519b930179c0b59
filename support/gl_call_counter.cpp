/*
 * Counts GL calls that arrive by two routes in one shared `counts`. Entry points held in function
 * pointers are redirected by install() to a wrapper that counts and calls the saved original, so
 * it has to run after the pointers are fetched. The GL 1.1 functions are defined here under their
 * own names and look up the library's versions themselves. The `forwarding` flag governs both
 * routes.
 */
#include "support/gl_call_counter.h"

#include <dlfcn.h>

namespace gl_call_counter {
namespace {

Counts counts;
// Indexed by EntryPoint and kept as void* because the signatures differ; counted() casts each back
// to the type that wrap() took it from.
void* originals[EntryPointCount] = {};
bool forwarding = true;

// Index is a template argument, so every entry point gets its own function and a plain function
// pointer is enough to find the right counter. R() is zero for a value and also valid for void.
template <int32_t Index, typename R, typename... A>
R APIENTRY counted(A... arguments) {
    ++counts.entryPoints[Index];
    if (!forwarding) return R();
    return reinterpret_cast<R(APIENTRY*)(A...)>(originals[Index])(arguments...);
}

template <int32_t Index, typename R, typename... A>
void wrap(R(APIENTRY*& slot)(A...)) {
    // A null slot stays null, so a check for a missing entry point still works. A slot already
    // wrapped is skipped: saving the wrapper as its own original would make it call itself
    // forever.
    if (slot == nullptr || slot == &counted<Index, R, A...>) return;
    originals[Index] = reinterpret_cast<void*>(slot);
    slot = &counted<Index, R, A...>;
}

// RTLD_NEXT searches the libraries after this one, which finds the GL library's function instead
// of the one of the same name below.
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

int64_t Counts::total() const {
    int64_t sum = 0;
    for (int64_t c : entryPoints) sum += c;
    for (int64_t c : direct) sum += c;
    return sum;
}

// Adds up calls, not names: one glGenTextures call for four textures adds 1.
int64_t Counts::objectsCreated() const {
    return entryPoints[glGenFramebuffers_index] + entryPoints[glCreateShader_index] +
           entryPoints[glCreateProgram_index] + entryPoints[glGenVertexArrays_index] + direct[glGenTextures_index];
}

Counts Counts::operator-(const Counts& earlier) const {
    Counts d;
    for (int32_t i = 0; i < EntryPointCount; ++i) d.entryPoints[i] = entryPoints[i] - earlier.entryPoints[i];
    for (int32_t i = 0; i < DirectFunctionCount; ++i) d.direct[i] = direct[i] - earlier.direct[i];
    return d;
}

void install() {
#define DEMO_GL_COUNTER_WRAP(type, name) wrap<name##_index>(name);
    DEMO_GL_ENTRY_POINTS(DEMO_GL_COUNTER_WRAP)
#undef DEMO_GL_COUNTER_WRAP
}

Counts snapshot() { return counts; }

void setForwarding(bool forward) { forwarding = forward; }

}  // namespace gl_call_counter

// The GL 1.1 functions, interposed: the program's calls land here and go on to the GL library.
using gl_call_counter::counts;
using gl_call_counter::next;

extern "C" {
// The static looks the function up once, at the first call. Counting comes before the forwarding
// test, so calls that are held back still count; the functions below follow the same order.
void glBindTexture(GLenum target, GLuint texture) {
    static auto f = next<PFNGLBINDTEXTUREPROC>("glBindTexture");
    ++counts.direct[gl_call_counter::glBindTexture_index];
    if (!gl_call_counter::forwarding) return;
    f(target, texture);
}
void glTexParameterf(GLenum target, GLenum name, GLfloat value) {
    static auto f = next<PFNGLTEXPARAMETERFPROC>("glTexParameterf");
    ++counts.direct[gl_call_counter::glTexParameterf_index];
    if (!gl_call_counter::forwarding) return;
    f(target, name, value);
}
void glTexParameteri(GLenum target, GLenum name, GLint value) {
    static auto f = next<PFNGLTEXPARAMETERIPROC>("glTexParameteri");
    ++counts.direct[gl_call_counter::glTexParameteri_index];
    if (!gl_call_counter::forwarding) return;
    f(target, name, value);
}
void glGenTextures(GLsizei n, GLuint* textures) {
    static auto f = next<PFNGLGENTEXTURESPROC>("glGenTextures");
    ++counts.direct[gl_call_counter::glGenTextures_index];
    // A call held back here leaves `textures` as the caller had it.
    if (!gl_call_counter::forwarding) return;
    f(n, textures);
}
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    static auto f = next<PFNGLTEXIMAGE2DPROC>("glTexImage2D");
    ++counts.direct[gl_call_counter::glTexImage2D_index];
    if (!gl_call_counter::forwarding) return;
    f(target, level, internalFormat, width, height, border, format, type, pixels);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto f = next<PFNGLDRAWARRAYSPROC>("glDrawArrays");
    ++counts.direct[gl_call_counter::glDrawArrays_index];
    if (!gl_call_counter::forwarding) return;
    f(mode, first, count);
}
void glClear(GLbitfield mask) {
    static auto f = next<PFNGLCLEARPROC>("glClear");
    ++counts.direct[gl_call_counter::glClear_index];
    if (!gl_call_counter::forwarding) return;
    f(mask);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    static auto f = next<PFNGLVIEWPORTPROC>("glViewport");
    ++counts.direct[gl_call_counter::glViewport_index];
    if (!gl_call_counter::forwarding) return;
    f(x, y, width, height);
}
void glEnable(GLenum cap) {
    static auto f = next<PFNGLENABLEPROC>("glEnable");
    ++counts.direct[gl_call_counter::glEnable_index];
    if (!gl_call_counter::forwarding) return;
    f(cap);
}
void glDisable(GLenum cap) {
    static auto f = next<PFNGLDISABLEPROC>("glDisable");
    ++counts.direct[gl_call_counter::glDisable_index];
    if (!gl_call_counter::forwarding) return;
    f(cap);
}
}
