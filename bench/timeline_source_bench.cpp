// Parsing a timeline source: the clip-overlap check must stay far from quadratic, written clips
// and repeated ones alike. Goal: 80,000 clips on one parameter, or 3,000 `repeat 64` groups
// (192,000 copies, 193 KB of text), parse in well under a second.
#include "timeline/source.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void parseManyClipsOnOneParameter(benchmark::State& state) {
    std::string text = "param post_strobo Float 82 = 0\n";
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += "  clip " + std::to_string(i * 10) + " " + std::to_string(i * 10 + 10) + " Step\n    key 0 1\n";
    }
    for (auto _ : state) {
        timeline_source::TimelineSource source;
        timeline_source::SourceError error;
        if (!timeline_source::parseTimeline(text, "many.timeline", source, error)) state.SkipWithError(error.text().c_str());
        benchmark::DoNotOptimize(source);
    }
}
BENCHMARK(parseManyClipsOnOneParameter)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

void parseManyRepeatGroups(benchmark::State& state) {
    std::string text = "param post_strobo Float 82 = 0\n";
    for (int64_t i = 0; i < state.range(0); ++i) {
        const int64_t start = i * 1000;
        text += "  clip " + std::to_string(start) + " " + std::to_string(start + 5) + " Step\n    key 0 1\n  repeat 64 10\n";
    }
    for (auto _ : state) {
        timeline_source::TimelineSource source;
        timeline_source::SourceError error;
        if (!timeline_source::parseTimeline(text, "repeats.timeline", source, error)) state.SkipWithError(error.text().c_str());
        benchmark::DoNotOptimize(source);
    }
}
BENCHMARK(parseManyRepeatGroups)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
