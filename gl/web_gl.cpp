/*
 * Keeps its own record of texture units, programs, uniform locations and framebuffer attachments,
 * and turns desktop-style GL calls into what the browser takes. Calls come in two ways: functions
 * fetched by name go through webGetProcAddress, which stores the browser's function and hands out
 * a wrapper, while directly linked ones arrive at the web_gl functions. Both share one State:
 * shader texts are read as they are set, merged per program at link time, and looked up again at
 * each uniform call and draw. Entry points must be fetched before any wrapper runs. The define
 * below keeps the header from renaming GL calls here, where the wrappers would otherwise call
 * themselves.
 */
#define DEMO_WEB_GL_IMPLEMENTATION
#include "gl/gl.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A GL unit has a separate binding for each target, so a 2D texture and a cube map can sit on the
// same unit without replacing each other.
struct UnitTextures {
    GLuint flat = 0;  // GL_TEXTURE_2D
    GLuint cube = 0;  // GL_TEXTURE_CUBE_MAP
};

// One sampler of a program: the engine unit it reads and which of that unit's two textures it
// wants. Its index in the list is the real unit it is drawn from.
struct Slot {
    int unit;
    bool cube;
};

// The engine's view of texture state: what each of its units holds, which one is active, and
// which program is in use with the engine units of its sampler slots.
struct State {
    // Indexed by engine unit, 0 to 95; unitAt checks the range.
    UnitTextures units[96];
    int active = 0;
    GLuint program = 0;
    // Filled when a shader's text is set and read at link time, so the text must be set before the
    // program is linked.
    std::map<GLuint, std::vector<Slot>> shaderSlots;
    // Shaders in the order they were attached; linkProgram joins their slot lists in that order.
    std::map<GLuint, std::vector<GLuint>> attached;
    std::map<GLuint, std::vector<Slot>> programSlots;
    // The engine's fixed uniform locations, taken out of the texts WebGL2 compiles: per shader
    // its declarations, per program the browser's location of each.
    std::map<GLuint, std::vector<std::pair<int, std::string>>> shaderLocations;
    // Holds an entry, possibly an empty one, for each program linked through linkProgram; without
    // an entry a location passes through unchanged.
    std::map<GLuint, std::map<int, GLint>> programLocations;
    // The reverse way: from a declared name to the engine's location, not the browser's.
    std::map<GLuint, std::map<std::string, int>> programNames;
    // Framebuffers as the engine attached them, and the one it draws into. WebGL2 draws a
    // program's output 0 only into attachment 0: to draw into attachment k alone, the layer
    // moves that image to attachment 0 for the while (swapped: which k, or 0).
    struct Attached {
        // The zeros stand for a point with nothing attached.
        GLenum target = 0;
        GLuint texture = 0;
        GLint level = 0;
    };
    // By framebuffer, then by colour attachment index. This is what the engine asked for; a swap
    // changes the real attachments but not this record.
    std::map<GLuint, std::map<int, Attached>> attachments;
    std::map<GLuint, int> swapped;
    // Follows binds to GL_FRAMEBUFFER and GL_DRAW_FRAMEBUFFER, not those to the read target.
    GLuint drawFramebuffer = 0;
};
State state;

// The real entry points behind the wrapped ones.
PFNGLACTIVETEXTUREPROC realActiveTexture = nullptr;
// These pointers stay null until webGetProcAddress is asked for their names. The web_gl functions
// for drawing use some of them too, not just the wrapper of the same name.
PFNGLUSEPROGRAMPROC realUseProgram = nullptr;
PFNGLSHADERSOURCEPROC realShaderSource = nullptr;
PFNGLATTACHSHADERPROC realAttachShader = nullptr;
PFNGLLINKPROGRAMPROC realLinkProgram = nullptr;
PFNGLDELETEPROGRAMPROC realDeleteProgram = nullptr;
PFNGLGETUNIFORMLOCATIONPROC realGetUniformLocation = nullptr;
PFNGLUNIFORM1FPROC realUniform1f = nullptr;
PFNGLUNIFORM2FPROC realUniform2f = nullptr;
PFNGLUNIFORM3FPROC realUniform3f = nullptr;
PFNGLUNIFORM4FPROC realUniform4f = nullptr;
PFNGLUNIFORM1IPROC realUniform1i = nullptr;
PFNGLGETUNIFORMFVPROC realGetUniformfv = nullptr;
PFNGLGETUNIFORMIVPROC realGetUniformiv = nullptr;
PFNGLBINDFRAMEBUFFERPROC realBindFramebuffer = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DPROC realFramebufferTexture2D = nullptr;
PFNGLDRAWBUFFERSPROC realDrawBuffers = nullptr;

bool parallelCompile = false;  // KHR_parallel_shader_compile is on

// A unit outside 0 to 95 gets one shared spare record, so a stray number cannot write past the
// table; all such units then see the same textures.
UnitTextures& unitAt(int unit) {
    static UnitTextures beyond;
    return unit >= 0 && unit < 96 ? state.units[unit] : beyond;
}

// The scratch unit shows the engine's active unit.
void showActiveUnit() {
    // The unit must be selected before the binds, since a new context starts on unit 0.
    realActiveTexture(GL_TEXTURE0 + gl::ScratchUnit);
    const UnitTextures& u = unitAt(state.active);
    // Both targets are bound even when the record holds 0, so nothing from the previously active
    // unit remains for the next texture call to change.
    glBindTexture(GL_TEXTURE_2D, u.flat);
    glBindTexture(GL_TEXTURE_CUBE_MAP, u.cube);
}

// Reads the unit list from the marker comment; a text without one has no slots. For example "//
// demo-units: 5 12c" gives unit 5 with its 2D texture as slot 0 and unit 12 with its cube map as
// slot 1.
std::vector<Slot> slotsOf(const std::string& text) {
    std::vector<Slot> slots;
    const size_t at = text.find("// demo-units:");
    if (at == std::string::npos) return slots;
    const char* p = text.c_str() + at + std::strlen("// demo-units:");
    // A space must stand before each number, so the line's end or any other character ends the
    // list.
    while (*p == ' ') {
        char* end = nullptr;
        const long unit = std::strtol(p, &end, 10);
        // With no digits strtol leaves end at p; stopping here avoids looping on the same place.
        if (end == p) break;
        const bool cube = *end == 'c';
        slots.push_back({static_cast<int>(unit), cube});
        p = end + (cube ? 1 : 0);
    }
    return slots;
}

// Takes "layout(location = N) " off every uniform declaration of `text` (ES 3.00 has no such
// qualifier) and lists the declarations' locations and names.
std::string withoutLocations(const std::string& text, std::vector<std::pair<int, std::string>>& declared) {
    // Works line by line. "layout(location = 12) uniform float gain;" becomes "uniform float
    // gain;" and adds the pair 12, "gain" to the list. The qualifier must stand at the very start
    // of the line, in exactly this spacing.
    std::string out;
    size_t at = 0;
    const std::string head = "layout(location = ";
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind(head, 0) == 0) {
            // Other declarations with a location, such as a shader's outputs, do not match and
            // stay as they are.
            const size_t close = line.find(") uniform ");
            if (close != std::string::npos) {
                const int location = std::atoi(line.c_str() + head.size());
                // Skips the bracket and the space after it, so the rest starts at "uniform".
                std::string rest = line.substr(close + 2);
                const size_t semicolon = rest.find(';');
                // The name is what stands between the last space before the semicolon and the
                // semicolon itself.
                const size_t nameStart = rest.rfind(' ', semicolon);
                if (semicolon != std::string::npos && nameStart != std::string::npos)
                    declared.emplace_back(location, rest.substr(nameStart + 1, semicolon - nameStart - 1));
                line = rest;
            }
        }
        out += line;
        // A newline goes back only where one stood, so lines keep their numbers in the browser's
        // compile messages.
        if (end < text.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

// The browser's location of the uniform `program` declared at the engine's `location`; -1 when
// it declared none there.
GLint locationIn(GLuint program, GLint location) {
    const auto p = state.programLocations.find(program);
    // A program with no table has no translation, so its location is taken as the browser's own.
    if (p == state.programLocations.end()) return location;
    const auto l = p->second.find(location);
    return l == p->second.end() ? -1 : l->second;
}

// The uniform setters act on the program in use, so that program's table applies.
GLint browserLocation(GLint location) { return locationIn(state.program, location); }

void APIENTRY uniform1f(GLint l, GLfloat a) { realUniform1f(browserLocation(l), a); }
void APIENTRY uniform2f(GLint l, GLfloat a, GLfloat b) { realUniform2f(browserLocation(l), a, b); }
void APIENTRY uniform3f(GLint l, GLfloat a, GLfloat b, GLfloat c) { realUniform3f(browserLocation(l), a, b, c); }
void APIENTRY uniform4f(GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d) { realUniform4f(browserLocation(l), a, b, c, d); }
void APIENTRY uniform1i(GLint l, GLint a) { realUniform1i(browserLocation(l), a); }

// The getters name their program, which need not be the one in use, so its own table is used.
void APIENTRY getUniformfv(GLuint program, GLint l, GLfloat* v) { realGetUniformfv(program, locationIn(program, l), v); }
void APIENTRY getUniformiv(GLuint program, GLint l, GLint* v) { realGetUniformiv(program, locationIn(program, l), v); }

// The engine's fixed location for a name it declared with one; the browser's otherwise.
GLint APIENTRY getUniformLocation(GLuint program, const GLchar* name) {
    const auto p = state.programNames.find(program);
    if (p != state.programNames.end()) {
        const auto n = p->second.find(name);
        // Answers the engine's number only if the browser kept the uniform. One that the compiler
        // dropped has -1 in the table and reads as -1, as in plain GL.
        if (n != p->second.end()) return locationIn(program, n->second) >= 0 ? n->second : -1;
    }
    return realGetUniformLocation(program, name);
}

// Changes the real attachment of the bound draw framebuffer without touching the record. An empty
// record has target 0, which is no texture target, so detaching passes GL_TEXTURE_2D.
void attachPhysically(int point, const State::Attached& a) {
    realFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + point),
                             a.texture != 0 ? a.target : GL_TEXTURE_2D, a.texture, a.level);
}

// Puts the images of the draw framebuffer back where the engine attached them.
void unswap() {
    const GLuint fbo = state.drawFramebuffer;
    const auto s = state.swapped.find(fbo);
    // The default framebuffer has no attachments to move, and 0 means that no swap is under way.
    if (fbo == 0 || s == state.swapped.end() || s->second == 0) return;
    std::map<int, State::Attached>& a = state.attachments[fbo];
    // Attachment 0 gets its own image first, which frees the moved one to return to its place
    // without being attached twice. If nothing was recorded at 0, the lookup makes an empty record
    // and the point is detached.
    attachPhysically(0, a[0]);
    attachPhysically(s->second, a[s->second]);
    s->second = 0;
}

// A swap is remembered per framebuffer, so binding another one leaves it in place until unswap
// runs with the first bound again.
void APIENTRY bindFramebuffer(GLenum target, GLuint framebuffer) {
    if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) state.drawFramebuffer = framebuffer;
    realBindFramebuffer(target, framebuffer);
}

void APIENTRY framebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
    if (target != GL_READ_FRAMEBUFFER && attachment >= GL_COLOR_ATTACHMENT0 && attachment < GL_COLOR_ATTACHMENT0 + 16) {
        // Images go back before the record changes, so the new attachment lands among the real
        // points as the engine sees them.
        unswap();
        state.attachments[state.drawFramebuffer][static_cast<int>(attachment - GL_COLOR_ATTACHMENT0)] = {textarget, texture, level};
    }
    realFramebufferTexture2D(target, attachment, textarget, texture, level);
}

void APIENTRY drawBuffers(GLsizei count, const GLenum* buffers) {
    // With several outputs each image has to be at its own point, so a swap left by
    // web_glDrawBuffer ends first.
    unswap();
    realDrawBuffers(count, buffers);
}

// Only the number is kept; the real unit stays the scratch one, even for engine units beyond what
// the browser has.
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
        // As in GL, a missing or negative length means the string ends at its null character.
        if (lengths != nullptr && lengths[i] >= 0) text.append(strings[i], static_cast<size_t>(lengths[i]));
        else text.append(strings[i]);
    }
    // Setting a shader's text again replaces its slots and locations; programs take them over at
    // their next link.
    state.shaderSlots[shader] = slotsOf(text);
    std::vector<std::pair<int, std::string>> declared;
    const std::string compiled = withoutLocations(text, declared);
    state.shaderLocations[shader] = declared;
    const GLchar* one = compiled.c_str();
    realShaderSource(shader, 1, &one, nullptr);
}

void APIENTRY attachShader(GLuint program, GLuint shader) {
    state.attached[program].push_back(shader);
    realAttachShader(program, shader);
}

#ifndef GL_COMPLETION_STATUS_KHR
#define GL_COMPLETION_STATUS_KHR 0x91B1
#endif

void APIENTRY linkProgram(GLuint program) {
    std::vector<Slot> slots;
    for (GLuint shader : state.attached[program]) {
        const std::vector<Slot>& s = state.shaderSlots[shader];
        slots.insert(slots.end(), s.begin(), s.end());
    }
    // Slots are numbered across all the program's shaders: if the first has two, the second one's
    // start at slot 2.
    state.programSlots[program] = slots;
    realLinkProgram(program);
    // Where the browser compiles in the background, the page keeps running while it does.
    if (parallelCompile) {
        // The sleep hands control to the browser between polls. The wait must come before the
        // location queries below, which need a finished link.
        GLint done = GL_FALSE;
        while (glGetProgramiv(program, GL_COMPLETION_STATUS_KHR, &done), done == GL_FALSE) emscripten_sleep(4);
    }
    std::map<int, GLint>& locations = state.programLocations[program];
    std::map<std::string, int>& names = state.programNames[program];
    // A new link can move or drop uniforms, so nothing from an earlier one is kept.
    locations.clear();
    names.clear();
    for (GLuint shader : state.attached[program]) {
        for (const auto& [location, name] : state.shaderLocations[shader]) {
            // A uniform the browser dropped is stored as -1, and GL ignores values sent there. One
            // declared in two shaders is just written twice.
            locations[location] = realGetUniformLocation(program, name.c_str());
            names[name] = location;
        }
    }
}

void APIENTRY deleteProgram(GLuint program) {
    // GL may hand out a deleted name again; a new program must not inherit these slots, locations
    // and attached shaders.
    state.programSlots.erase(program);
    state.programLocations.erase(program);
    state.programNames.erase(program);
    state.attached.erase(program);
    if (state.program == program) state.program = 0;
    realDeleteProgram(program);
}

// Entry points WebGL2 lacks: the same signatures, doing nothing.
void APIENTRY noDebugMessageControl(GLenum, GLenum, GLenum, GLsizei, const GLuint*, GLboolean) {}
void APIENTRY noDebugMessageCallback(GLDEBUGPROC, const void*) {}
// Null is also what GL returns when mapping fails, so callers have to check for it.
void* APIENTRY noMapBufferRange(GLenum, GLintptr, GLsizeiptr, GLbitfield) { return nullptr; }
GLboolean APIENTRY noUnmapBuffer(GLenum) { return GL_TRUE; }
// Writes a zero so the caller does not read an unset value.
void APIENTRY noGetQueryObjectui64v(GLuint, GLenum, GLuint64* value) { *value = 0; }

struct Named {
    const char* name;
    void* function;
    void** real;
};

}  // namespace

extern "C" {

// Records the texture on the engine's active unit, then binds it on the scratch unit, which
// activeTexture and web_glDrawArrays leave selected. Any target but the cube map counts as 2D.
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

// WebGL2 would answer these switches with an error, so they stop here.
void web_glEnable(GLenum cap) {
    if (cap == GL_FRAMEBUFFER_SRGB || cap == GL_TEXTURE_CUBE_MAP_SEAMLESS || cap == GL_DEBUG_OUTPUT ||
        cap == GL_DEBUG_OUTPUT_SYNCHRONOUS)
        return;
    glEnable(cap);
}

// The list has to match the one in web_glEnable.
void web_glDisable(GLenum cap) {
    if (cap == GL_FRAMEBUFFER_SRGB || cap == GL_TEXTURE_CUBE_MAP_SEAMLESS || cap == GL_DEBUG_OUTPUT ||
        cap == GL_DEBUG_OUTPUT_SYNCHRONOUS)
        return;
    glDisable(cap);
}

// Slot s is drawn from real unit s. With slots for unit 5 (2D) and unit 12 (cube map), unit 5's
// texture goes to real unit 0 and unit 12's to 1. A program must keep below 32 slots, since real
// unit 31 is the scratch one.
void web_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    const auto slots = state.programSlots.find(state.program);
    if (slots != state.programSlots.end()) {
        for (size_t s = 0; s < slots->second.size(); ++s) {
            const Slot& slot = slots->second[s];
            const UnitTextures& u = unitAt(slot.unit);
            realActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + s));
            glBindTexture(slot.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, slot.cube ? u.cube : u.flat);
        }
        // Later texture calls go straight to the browser and act on the selected unit, so the
        // scratch unit must be active again; its own bindings still match the engine's active
        // unit.
        realActiveTexture(GL_TEXTURE0 + gl::ScratchUnit);
    }
    glDrawArrays(mode, first, count);
}

void web_glDrawBuffer(GLenum buffer) {
    // Puts back an earlier swap first; going from attachment 2 to 3 without this would leave 2
    // empty.
    unswap();
    const GLuint fbo = state.drawFramebuffer;
    // Attachment 0 needs no move, and GL_NONE and GL_BACK lie below this range, so they pass
    // through unchanged.
    if (fbo != 0 && buffer > GL_COLOR_ATTACHMENT0 && buffer < GL_COLOR_ATTACHMENT0 + 16) {
        // Attachment k alone: its image to attachment 0 for the while.
        const int k = static_cast<int>(buffer - GL_COLOR_ATTACHMENT0);
        std::map<int, State::Attached>& a = state.attachments[fbo];
        // For k = 3, attachment 3 is emptied, its image goes to attachment 0 and the swap is noted
        // as 3, so that unswap can undo it. Emptying comes first so that the image is not at two
        // points at once.
        attachPhysically(k, State::Attached{});
        attachPhysically(0, a[k]);
        state.swapped[fbo] = k;
        buffer = GL_COLOR_ATTACHMENT0;
    }
    realDrawBuffers(1, &buffer);
}

// The caller's buffer keeps what it held.
void web_glGetTexImage(GLenum, GLint, GLenum, GLenum, void*) {}

void web_glGetIntegerv(GLenum name, GLint* value) {
    if (name == GL_CONTEXT_PROFILE_MASK) {
        *value = GL_CONTEXT_CORE_PROFILE_BIT;
        return;
    }
    glGetIntegerv(name, value);
}

}  // extern "C"

namespace gl {

// Affects links made from now on. Turn it on only with the extension enabled, as the wait in
// linkProgram ends only when the completion query answers true.
void useParallelCompile(bool on) { parallelCompile = on; }

void* webGetProcAddress(const char* name) {
    static const Named wrapped[] = {
        {"glActiveTexture", reinterpret_cast<void*>(&activeTexture), reinterpret_cast<void**>(&realActiveTexture)},
        {"glUseProgram", reinterpret_cast<void*>(&useProgram), reinterpret_cast<void**>(&realUseProgram)},
        {"glShaderSource", reinterpret_cast<void*>(&shaderSource), reinterpret_cast<void**>(&realShaderSource)},
        {"glAttachShader", reinterpret_cast<void*>(&attachShader), reinterpret_cast<void**>(&realAttachShader)},
        {"glLinkProgram", reinterpret_cast<void*>(&linkProgram), reinterpret_cast<void**>(&realLinkProgram)},
        {"glDeleteProgram", reinterpret_cast<void*>(&deleteProgram), reinterpret_cast<void**>(&realDeleteProgram)},
        {"glUniform1f", reinterpret_cast<void*>(&uniform1f), reinterpret_cast<void**>(&realUniform1f)},
        {"glUniform2f", reinterpret_cast<void*>(&uniform2f), reinterpret_cast<void**>(&realUniform2f)},
        {"glUniform3f", reinterpret_cast<void*>(&uniform3f), reinterpret_cast<void**>(&realUniform3f)},
        {"glUniform4f", reinterpret_cast<void*>(&uniform4f), reinterpret_cast<void**>(&realUniform4f)},
        {"glUniform1i", reinterpret_cast<void*>(&uniform1i), reinterpret_cast<void**>(&realUniform1i)},
        {"glGetUniformfv", reinterpret_cast<void*>(&getUniformfv), reinterpret_cast<void**>(&realGetUniformfv)},
        {"glGetUniformiv", reinterpret_cast<void*>(&getUniformiv), reinterpret_cast<void**>(&realGetUniformiv)},
        {"glGetUniformLocation", reinterpret_cast<void*>(&getUniformLocation), reinterpret_cast<void**>(&realGetUniformLocation)},
        {"glBindFramebuffer", reinterpret_cast<void*>(&bindFramebuffer), reinterpret_cast<void**>(&realBindFramebuffer)},
        {"glFramebufferTexture2D", reinterpret_cast<void*>(&framebufferTexture2D), reinterpret_cast<void**>(&realFramebufferTexture2D)},
        {"glDrawBuffers", reinterpret_cast<void*>(&drawBuffers), reinterpret_cast<void**>(&realDrawBuffers)},
    };
    static const Named missing[] = {
        {"glDebugMessageControl", reinterpret_cast<void*>(&noDebugMessageControl), nullptr},
        {"glDebugMessageCallback", reinterpret_cast<void*>(&noDebugMessageCallback), nullptr},
        {"glMapBufferRange", reinterpret_cast<void*>(&noMapBufferRange), nullptr},
        {"glUnmapBuffer", reinterpret_cast<void*>(&noUnmapBuffer), nullptr},
        {"glGetQueryObjectui64v", reinterpret_cast<void*>(&noGetQueryObjectui64v), nullptr},
    };
    void* real = emscripten_webgl_get_proc_address(name);
    for (const Named& w : wrapped) {
        if (std::strcmp(w.name, name) != 0) continue;
        *w.real = real;
        // A wrapper without a real function behind it would call null, so the name is reported as
        // not found.
        return real != nullptr ? w.function : nullptr;
    }
    if (real != nullptr) return real;
    for (const Named& m : missing) {
        if (std::strcmp(m.name, name) == 0) return m.function;
    }
    return nullptr;
}

}  // namespace gl
