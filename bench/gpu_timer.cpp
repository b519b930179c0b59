/*
 * Times GPU work with one reusable query object, read after its begin and end pair.
 */
#include "bench/gpu_timer.h"

bool GpuTimer::create() {
    glGenQueries(1, &query);
    return true;
}

void GpuTimer::begin() const { glBeginQuery(GL_TIME_ELAPSED, query); }

void GpuTimer::end() const { glEndQuery(GL_TIME_ELAPSED); }

double GpuTimer::resultSeconds() const {
    GLuint64 nanoseconds = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    // For example, 2,500,000 ns becomes 0.0025 s.
    return static_cast<double>(nanoseconds) * 1e-9;
}

void GpuTimer::release() {
    if (query != 0) glDeleteQueries(1, &query);
    // Zero makes a repeated release skip GL.
    query = 0;
}
