// GL_TIME_ELAPSED timing for the benchmarks.
#pragma once

#include "gl/gl.h"

struct GpuTimer {
    GLuint query = 0;

    // Makes the query (the entry points come with the context).
    bool create();
    void begin() const;
    void end() const;
    double resultSeconds() const;  // of the last begin … end, waiting for it
    double endSeconds() const {
        end();
        return resultSeconds();
    }
    void release();
};
