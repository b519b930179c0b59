/*
 * Looks up the timer-query functions at run time and times GL work with one reused query object:
 * create() must succeed first, then begin(), end() and resultSeconds() run in that order.
 */
#include "bench/gpu_timer.h"

#include "platform/platform.h"

namespace {

template <typename F>
bool fetch(F& function, const char* name) {
    function = reinterpret_cast<F>(platform::getProcAddress(name));
    return function != nullptr;
}

}  // namespace

bool GpuTimer::create() {
    if (!fetch(genQueries, "glGenQueries") || !fetch(deleteQueries, "glDeleteQueries") ||
        !fetch(beginQuery, "glBeginQuery") || !fetch(endQuery, "glEndQuery") ||
        !fetch(getQueryObjectui64v, "glGetQueryObjectui64v")) {
        return false;
    }
    genQueries(1, &query);
    return true;
}

void GpuTimer::begin() const { beginQuery(GL_TIME_ELAPSED, query); }

void GpuTimer::end() const { endQuery(GL_TIME_ELAPSED); }

double GpuTimer::resultSeconds() const {
    GLuint64 nanoseconds = 0;
    getQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    return static_cast<double>(nanoseconds) * 1e-9;
}

void GpuTimer::release() {
    // create() makes the query only after all five lookups succeed, so a failed one leaves 0 here
    // and deleteQueries, possibly null, is not called.
    if (query != 0) deleteQueries(1, &query);
    query = 0;
}
