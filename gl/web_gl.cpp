#define DEMO_WEB_GL_IMPLEMENTATION
#include "gl/gl.h"

#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct UnitTextures {
    GLuint flat = 0;  // GL_TEXTURE_2D
    GLuint cube = 0;  // GL_TEXTURE_CUBE_MAP
};

struct Slot {
    int unit;
    bool cube;
};

// The engine's view of texture state: what each of its units holds, which one is active, and
// which program is in use with the engine units of its sampler slots.
struct State {
    UnitTextures units[96];
    int active = 0;
    GLuint program = 0;
    std::map<GLuint, std::vector<Slot>> shaderSlots;
    std::map<GLuint, std::vector<GLuint>> attached;
    std::map<GLuint, std::vector<Slot>> programSlots;
};
State state;

// The real entry points behind the wrapped ones.
PFNGLACTIVETEXTUREPROC realActiveTexture = nullptr;
PFNGLUSEPROGRAMPROC realUseProgram = nullptr;
PFNGLSHADERSOURCEPROC realShaderSource = nullptr;
PFNGLATTACHSHADERPROC realAttachShader = nullptr;
PFNGLLINKPROGRAMPROC realLinkProgram = nullptr;
PFNGLDELETEPROGRAMPROC realDeleteProgram = nullptr;
PFNGLGETUNIFORMLOCATIONPROC realGetUniformLocation = nullptr;
PFNGLDRAWBUFFERSPROC realDrawBuffers = nullptr;

UnitTextures& unitAt(int unit) {
    static UnitTextures beyond;
    return unit >= 0 && unit < 96 ? state.units[unit] : beyond;
}

// The scratch unit shows the engine's active unit.
void showActiveUnit() {
    realActiveTexture(GL_TEXTURE0 + gl::ScratchUnit);
    const UnitTextures& u = unitAt(state.active);
    glBindTexture(GL_TEXTURE_2D, u.flat);
    glBindTexture(GL_TEXTURE_CUBE_MAP, u.cube);
}

std::vector<Slot> slotsOf(const std::string& text) {
    std::vector<Slot> slots;
    const size_t at = text.find("// demo-units:");
    if (at == std::string::npos) return slots;
    const char* p = text.c_str() + at + std::strlen("// demo-units:");
    while (*p == ' ') {
        char* end = nullptr;
        const long unit = std::strtol(p, &end, 10);
        if (end == p) break;
        const bool cube = *end == 'c';
        slots.push_back({static_cast<int>(unit), cube});
        p = end + (cube ? 1 : 0);
    }
    return slots;
}

void APIENTRY activeTexture(GLenum unit) {
    state.active = static_cast<int>(unit - GL_TEXTURE0);
    showActiveUnit();
}

void APIENTRY useProgram(GLuint program) {
    state.program = program;
    realUseProgram(program);
}

void APIENTRY shaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i) {
        if (lengths != nullptr && lengths[i] >= 0) text.append(strings[i], static_cast<size_t>(lengths[i]));
        else text.append(strings[i]);
    }
    state.shaderSlots[shader] = slotsOf(text);
    realShaderSource(shader, count, strings, lengths);
}

void APIENTRY attachShader(GLuint program, GLuint shader) {
    state.attached[program].push_back(shader);
    realAttachShader(program, shader);
}

void APIENTRY linkProgram(GLuint program) {
    std::vector<Slot> slots;
    for (GLuint shader : state.attached[program]) {
        const std::vector<Slot>& s = state.shaderSlots[shader];
        slots.insert(slots.end(), s.begin(), s.end());
    }
    state.programSlots[program] = slots;
    realLinkProgram(program);
    // Emscripten maps the fixed uniform locations only once a program has been asked for one.
    realGetUniformLocation(program, "res");
}

void APIENTRY deleteProgram(GLuint program) {
    state.programSlots.erase(program);
    state.attached.erase(program);
    if (state.program == program) state.program = 0;
    realDeleteProgram(program);
}

// Entry points WebGL2 lacks: the same signatures, doing nothing.
void APIENTRY noDebugMessageControl(GLenum, GLenum, GLenum, GLsizei, const GLuint*, GLboolean) {}
void APIENTRY noDebugMessageCallback(GLDEBUGPROC, const void*) {}
void* APIENTRY noMapBufferRange(GLenum, GLintptr, GLsizeiptr, GLbitfield) { return nullptr; }
GLboolean APIENTRY noUnmapBuffer(GLenum) { return GL_TRUE; }
void APIENTRY noGetQueryObjectui64v(GLuint, GLenum, GLuint64* value) { *value = 0; }

struct Named {
    const char* name;
    void* function;
    void** real;
};

}  // namespace

extern "C" {

void web_glBindTexture(GLenum target, GLuint texture) {
    UnitTextures& u = unitAt(state.active);
    if (target == GL_TEXTURE_CUBE_MAP) u.cube = texture;
    else u.flat = texture;
    glBindTexture(target, texture);
}

void web_glTexParameterf(GLenum target, GLenum name, GLfloat value) {
    if (name == GL_TEXTURE_LOD_BIAS) return;
    glTexParameterf(target, name, value);
}

void web_glEnable(GLenum cap) {
    if (cap == GL_FRAMEBUFFER_SRGB || cap == GL_TEXTURE_CUBE_MAP_SEAMLESS || cap == GL_DEBUG_OUTPUT ||
        cap == GL_DEBUG_OUTPUT_SYNCHRONOUS)
        return;
    glEnable(cap);
}

void web_glDisable(GLenum cap) {
    if (cap == GL_FRAMEBUFFER_SRGB || cap == GL_TEXTURE_CUBE_MAP_SEAMLESS || cap == GL_DEBUG_OUTPUT ||
        cap == GL_DEBUG_OUTPUT_SYNCHRONOUS)
        return;
    glDisable(cap);
}

void web_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    const auto slots = state.programSlots.find(state.program);
    if (slots != state.programSlots.end()) {
        for (size_t s = 0; s < slots->second.size(); ++s) {
            const Slot& slot = slots->second[s];
            const UnitTextures& u = unitAt(slot.unit);
            realActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + s));
            glBindTexture(slot.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, slot.cube ? u.cube : u.flat);
        }
        realActiveTexture(GL_TEXTURE0 + gl::ScratchUnit);
    }
    glDrawArrays(mode, first, count);
}

void web_glDrawBuffer(GLenum buffer) {
    // WebGL2 wants attachment i in place i: the ones before it are drawn to nowhere.
    GLenum buffers[16];
    GLsizei count = 1;
    buffers[0] = buffer;
    if (buffer >= GL_COLOR_ATTACHMENT0 && buffer < GL_COLOR_ATTACHMENT0 + 16) {
        count = static_cast<GLsizei>(buffer - GL_COLOR_ATTACHMENT0) + 1;
        for (GLsizei i = 0; i + 1 < count; ++i) buffers[i] = GL_NONE;
        buffers[count - 1] = buffer;
    }
    realDrawBuffers(count, buffers);
}

void web_glGetTexImage(GLenum, GLint, GLenum, GLenum, void*) {}

}  // extern "C"

namespace gl {

void* webGetProcAddress(const char* name) {
    static const Named wrapped[] = {
        {"glActiveTexture", reinterpret_cast<void*>(&activeTexture), reinterpret_cast<void**>(&realActiveTexture)},
        {"glUseProgram", reinterpret_cast<void*>(&useProgram), reinterpret_cast<void**>(&realUseProgram)},
        {"glShaderSource", reinterpret_cast<void*>(&shaderSource), reinterpret_cast<void**>(&realShaderSource)},
        {"glAttachShader", reinterpret_cast<void*>(&attachShader), reinterpret_cast<void**>(&realAttachShader)},
        {"glLinkProgram", reinterpret_cast<void*>(&linkProgram), reinterpret_cast<void**>(&realLinkProgram)},
        {"glDeleteProgram", reinterpret_cast<void*>(&deleteProgram), reinterpret_cast<void**>(&realDeleteProgram)},
    };
    static const Named missing[] = {
        {"glDebugMessageControl", reinterpret_cast<void*>(&noDebugMessageControl), nullptr},
        {"glDebugMessageCallback", reinterpret_cast<void*>(&noDebugMessageCallback), nullptr},
        {"glMapBufferRange", reinterpret_cast<void*>(&noMapBufferRange), nullptr},
        {"glUnmapBuffer", reinterpret_cast<void*>(&noUnmapBuffer), nullptr},
        {"glGetQueryObjectui64v", reinterpret_cast<void*>(&noGetQueryObjectui64v), nullptr},
    };
    if (realGetUniformLocation == nullptr) {
        realGetUniformLocation = reinterpret_cast<PFNGLGETUNIFORMLOCATIONPROC>(emscripten_webgl_get_proc_address("glGetUniformLocation"));
        realDrawBuffers = reinterpret_cast<PFNGLDRAWBUFFERSPROC>(emscripten_webgl_get_proc_address("glDrawBuffers"));
    }
    void* real = emscripten_webgl_get_proc_address(name);
    for (const Named& w : wrapped) {
        if (std::strcmp(w.name, name) != 0) continue;
        *w.real = real;
        return real != nullptr ? w.function : nullptr;
    }
    if (real != nullptr) return real;
    for (const Named& m : missing) {
        if (std::strcmp(m.name, name) == 0) return m.function;
    }
    return nullptr;
}

}  // namespace gl
