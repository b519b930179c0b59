// evaluate over the whole show: the goal is at most 5 µs a call, so the 27 calls of a frame stay
// well under 1 % of a 60 Hz frame.
#include "timeline/scene_schedule.h"
#include "timeline/evaluate.h"
#include "timeline/show_timeline.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Keeps the values, so the work cannot be optimised away, without GL.
struct LastValueSink final : timeline::UniformSink {
    float sum = 0;
    int64_t calls = 0;
    void send(int32_t, int32_t count, const float* c) override {
        ++calls;
        for (int32_t i = 0; i < count; ++i) sum += c[i];
    }
};

std::vector<int32_t> timesAcrossTheShow() {
    std::vector<int32_t> times;
    const int32_t showEnd = SceneSchedule[SceneCueCount - 1].end;  // MilliBeats
    for (int32_t t = 0; t <= showEnd; t += 997) times.push_back(t);  // an odd step lands inside segments
    return times;
}

void evaluateWholeShow(benchmark::State& state) {
    std::vector<int32_t> times = timesAcrossTheShow();
    LastValueSink sink;
    size_t i = 0;
    for (auto _ : state) {
        timeline::evaluate(timeline::show, times[i], sink);
        i = (i + 1) % times.size();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.counters["uniforms_per_call"] =
        benchmark::Counter(static_cast<double>(sink.calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(evaluateWholeShow)->Unit(benchmark::kMicrosecond);

// A post pass that declares six animated locations (the god-ray pass).
void evaluateForOneProgram(benchmark::State& state) {
    std::vector<int32_t> times = timesAcrossTheShow();
    timeline::LocationSet declared;
    for (int32_t location = 87; location <= 92; ++location) declared.add(location);
    LastValueSink sink;
    size_t i = 0;
    for (auto _ : state) {
        timeline::evaluate(timeline::show, times[i], sink, declared);
        i = (i + 1) % times.size();
    }
    benchmark::DoNotOptimize(sink.sum);
}
BENCHMARK(evaluateForOneProgram)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
