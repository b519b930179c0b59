// Uploading the four built-in pictures at full size, one loading step each: the wall time of
// `upload` up to a finished glFinish, and the GL's own time for it from a timer query (counter
// gl_us). The timer-query functions are fetched here, since the show itself never times anything.
//
//   build/bench/overlay_upload_bench
#include "gl/gl.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/overlay_images.h"

#include "bench/gpu_timer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

GpuTimer timer;
std::array<OverlayImage, OverlayImageCount> overlayImages = overlayImagesOfTable();

// Uploads the images of [first, last) per iteration and releases them again.
void upload(benchmark::State& state, int32_t first, int32_t last) {
    double glMicroseconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        timer.begin();
        for (int32_t i = first; i < last; ++i) overlayImages[i].upload();
        timer.end();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        glMicroseconds += timer.resultSeconds() * 1e6;
        for (int32_t i = first; i < last; ++i) overlayImages[i].release();
        glFinish();
    }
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
    if (!timer.create()) {
        std::fprintf(stderr, "overlay_upload_bench: the GL offers no timer queries; it needs OpenGL 3.3 or later.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::close();
    return 0;
}
