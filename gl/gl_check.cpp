/*
 * Turns the driver's debug messages into one stderr line per distinct problem. install() registers
 * the callback and puts a wrapper into the glUseProgram pointer, so each bind through that pointer
 * is noted in the one shared Checker. When a message arrives, the callback combines that program
 * with the recorded names and stage to say where it arose. The entry points must be fetched before
 * install(), and names given before it are dropped.
 */
#include "gl/gl_check.h"

#include "gl/gl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gl_check {
namespace {

// The key for reporting once: text and severity are left out, so one id repeated with other
// wording stays silent, while the same id under programs 3 and 5 prints twice.
struct Reported {
    GLenum source;
    GLenum type;
    GLuint id;
    GLuint program;
};

struct Checker {
    bool on = false;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;  // the driver's own, called through the wrapper
    GLuint program = 0;                        // program in use
    // Only the pointer is kept, here and in names, so the strings must outlive their use in
    // reports.
    const char* stage = "start-up";            // step under way
    int32_t stageIndex = -1;
    bool expectingErrors = false;              // a test provokes them on purpose
    std::vector<std::pair<GLuint, const char*>> names;
    std::vector<Reported> reported;
};

Checker checker;

// Records the program before forwarding, so a synchronous message raised by the bind itself is
// charged to the new program.
void APIENTRY useProgramFollowed(GLuint program) {
    checker.program = program;
    checker.useProgram(program);
}

const char* programName(GLuint program) {
    for (const auto& [p, name] : checker.names) {
        if (p == program) return name;
    }
    return nullptr;
}

const char* typeText(GLenum type) {
    switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated behaviour";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behaviour";
    case GL_DEBUG_TYPE_PORTABILITY: return "portability warning";
    case GL_DEBUG_TYPE_PERFORMANCE: return "performance warning";
    default: return "warning";
    }
}

void APIENTRY onMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei, const GLchar* message,
                        const void*) {
    // The compiler's messages come with the compile diagnostic, traced to the source units.
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION || source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    // Leaves before the message is recorded, so the same one still gets reported once errors are
    // no longer expected.
    if (checker.expectingErrors) return;
    for (const Reported& r : checker.reported) {
        if (r.source == source && r.type == type && r.id == id && r.program == checker.program) return;
    }
    checker.reported.push_back({source, type, id, checker.program});
    char where[160];
    if (const char* name = programName(checker.program)) {
        std::snprintf(where, sizeof where, "pass '%s'", name);
    } else {
        std::snprintf(where, sizeof where, "program %u", checker.program);
    }
    char stage[160];
    // A negative index means the stage has no number: "play" prints alone, "warm-up" with index 4
    // would print "warm-up 4".
    if (checker.stageIndex >= 0) {
        std::snprintf(stage, sizeof stage, "%s %d", checker.stage, checker.stageIndex);
    } else {
        std::snprintf(stage, sizeof stage, "%s", checker.stage);
    }
    std::fprintf(stderr, "GL check: %s in %s (during: %s): %s\n", typeText(type), where, stage, message);
}

}  // namespace

bool requested() {
    const char* value = std::getenv("DEMO_GL_CHECK");
    return value && std::strcmp(value, "1") == 0;
}

void install() {
    checker.on = true;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);  // the report names the pass that was drawing
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallback(&onMessage, nullptr);
    // Entry points fetched again for a new context replace the wrapper; wrap the new ones.
    if (glUseProgram != &useProgramFollowed) {
        // Saved only while the pointer is not yet the wrapper; otherwise the wrapper would end up
        // calling itself without end.
        checker.useProgram = glUseProgram;
        glUseProgram = &useProgramFollowed;
    }
    checker.program = 0;
}

bool installed() { return checker.on; }

void nameProgram(uint32_t program, const char* name) {
    if (!checker.on) return;
    // GL may hand out a deleted program's number again, so a known number takes the new name.
    for (auto& entry : checker.names) {
        if (entry.first == program) {
            entry.second = name;
            return;
        }
    }
    checker.names.emplace_back(program, name);
}

void setStage(const char* stage, int32_t index) {
    checker.stage = stage;
    checker.stageIndex = index;
}

void setExpectingErrors(bool expecting) { checker.expectingErrors = expecting; }

int32_t reportCount() { return static_cast<int32_t>(checker.reported.size()); }

}  // namespace gl_check
