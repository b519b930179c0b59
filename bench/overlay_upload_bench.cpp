// Uploading the four built-in pictures at full size, one loading step each: the wall time of
// `upload` up to a finished glFinish, and the GL's own time for it from a timer query (counter
// gl_us). The timer-query functions are fetched here, since the show itself never times anything.
//
//   build/bench/overlay_upload_bench
#include "gl/gl.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/overlay_images.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

PFNGLGENQUERIESPROC genQueries;
PFNGLDELETEQUERIESPROC deleteQueries;
PFNGLBEGINQUERYPROC beginQuery;
PFNGLENDQUERYPROC endQuery;
PFNGLGETQUERYOBJECTUI64VPROC getQueryObjectui64v;

template <typename F>
bool fetch(F& function, const char* name) {
    function = reinterpret_cast<F>(platform::getProcAddress(name));
    return function != nullptr;
}

// Uploads the images of [first, last) per iteration and releases them again.
void upload(benchmark::State& state, int32_t first, int32_t last) {
    GLuint query = 0;
    genQueries(1, &query);
    double glMicroseconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        beginQuery(GL_TIME_ELAPSED, query);
        for (int32_t i = first; i < last; ++i) overlayImages[i].upload();
        endQuery(GL_TIME_ELAPSED);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        GLuint64 nanoseconds = 0;
        getQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
        glMicroseconds += static_cast<double>(nanoseconds) * 1e-3;
        for (int32_t i = first; i < last; ++i) overlayImages[i].release();
        glFinish();
    }
    deleteQueries(1, &query);
    state.counters["gl_us"] = benchmark::Counter(glMicroseconds / static_cast<double>(state.iterations()));
}

void AllFourImages(benchmark::State& state) { upload(state, 0, OverlayImageCount); }
void OneImage(benchmark::State& state) {
    const int32_t index = static_cast<int32_t>(state.range(0));
    upload(state, index, index + 1);
}

}  // namespace

BENCHMARK(AllFourImages)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OneImage)->DenseRange(0, OverlayImageCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string error;
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!fetch(genQueries, "glGenQueries") || !fetch(deleteQueries, "glDeleteQueries") ||
        !fetch(beginQuery, "glBeginQuery") || !fetch(endQuery, "glEndQuery") ||
        !fetch(getQueryObjectui64v, "glGetQueryObjectui64v")) {
        std::fprintf(stderr, "overlay_upload_bench: the GL offers no timer queries; it needs OpenGL 3.3 or later.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::close();
    return 0;
}
