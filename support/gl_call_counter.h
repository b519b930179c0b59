// Counts the program's GL calls, for tests and benchmarks: every fetched entry point is wrapped
// by one that counts and calls on, and the GL 1.1 functions that the system's GL library exports
// are interposed by name in the executable that links this (Linux).
#pragma once

#include "gl/gl.h"

#include <cstdint>

namespace gl_call_counter {

enum EntryPoint : int32_t {
#define DEMO_GL_COUNTER_INDEX(type, name) name##_index,
    DEMO_GL_ENTRY_POINTS(DEMO_GL_COUNTER_INDEX)
#undef DEMO_GL_COUNTER_INDEX
    EntryPointCount
};

// GL 1.1 functions that are counted, by the same kind of index.
enum DirectFunction : int32_t {
    glBindTexture_index,
    glTexParameterf_index,
    glTexParameteri_index,
    glGenTextures_index,
    glTexImage2D_index,
    glDrawArrays_index,
    glClear_index,
    glViewport_index,
    glEnable_index,
    glDisable_index,
    DirectFunctionCount
};

struct Counts {
    int64_t entryPoints[EntryPointCount] = {};
    int64_t direct[DirectFunctionCount] = {};

    int64_t total() const;
    // glGen*, glCreate*: GL objects made.
    int64_t objectsCreated() const;
    Counts operator-(const Counts& earlier) const;
};

// Wraps the entry points as fetched now; call again after they are fetched again (a new
// context). Direct functions are counted from the start.
void install();

Counts snapshot();

// With forwarding off, counted calls return at once (zero results) without reaching the GL:
// what the program spends on its own, outside the driver, can be timed this way.
void setForwarding(bool forward);

}  // namespace gl_call_counter
