// What audio costs: decoding the whole music before the first picture, and one clock read per
// frame while the show plays (on the desktop backend, through SDL's dummy driver).
#include "audio/music.h"
#include "audio/playback.h"
#include "embedded/demo_music.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void DecodeTheBuiltInMusic(benchmark::State& state) {
    for (auto _ : state) {
        audio::Music music;
        std::string error;
        if (!audio::decodeMusic(content::music.data, content::music.size, music, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(music.pcm);
        audio::releaseMusic(music);
    }
}
BENCHMARK(DecodeTheBuiltInMusic)->Unit(benchmark::kMillisecond);

void ReadTheClockWhilePlaying(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio::Music music;
    std::string error;
    if (!audio::decodeMusic(content::music.data, content::music.size, music, error)) state.SkipWithError(error.c_str());
    audio::Playback playback;
    if (!audio::openPlayback(playback, music, error)) state.SkipWithError(error.c_str());
    audio::startPlayback(playback);
    for (auto _ : state) benchmark::DoNotOptimize(audio::readClock(playback));
    audio::closePlayback(playback);
    audio::releaseMusic(music);
}
BENCHMARK(ReadTheClockWhilePlaying);

}  // namespace

BENCHMARK_MAIN();
