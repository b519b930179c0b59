// GL_TIME_ELAPSED timing for the benchmarks: the program itself never measures, so the query
// entry points are fetched here rather than in the show's table.
#pragma once

#include "gl/gl.h"

struct GpuTimer {
    PFNGLGENQUERIESPROC genQueries = nullptr;
    PFNGLDELETEQUERIESPROC deleteQueries = nullptr;
    PFNGLBEGINQUERYPROC beginQuery = nullptr;
    PFNGLENDQUERYPROC endQuery = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC getQueryObjectui64v = nullptr;
    GLuint query = 0;

    // Fetches the entry points and makes the query; false when the GL offers no timer queries.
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
