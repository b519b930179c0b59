// How long the build spends rendering the soundtrack: the synthesis and mix, and the Vorbis
// encoding, of the whole song.
#include "tools/music/mixer.h"
#include "tools/music/song.h"
#include "tools/music/song_files.h"
#include "tools/music/vorbis_writer.h"

#include <benchmark/benchmark.h>

namespace {

music::Song loadShowSong(benchmark::State& state) {
    music::Song song;
    std::string error;
    // SkipWithError only marks the run as failed and does not return; the caller carries on with
    // this song, and its timing loop then runs zero times.
    if (!music::loadSong(DEMO_MUSIC_SOURCE, song, error)) state.SkipWithError(error.c_str());
    return song;
}

void MixTheWholeSong(benchmark::State& state) {
    const music::Song song = loadShowSong(state);
    for (auto _ : state) {
        music::MixReport report;
        benchmark::DoNotOptimize(music::renderSong(song, report));
    }
}
// One iteration renders the whole song once. CPU time is summed over all threads of the process,
// while the wall clock is the time the benchmark goes by.
BENCHMARK(MixTheWholeSong)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

void EncodeTheWholeSong(benchmark::State& state) {
    const music::Song song = loadShowSong(state);
    music::MixReport report;
    // Mixing and interleaving stay outside the loop, so only the Vorbis encoding is timed.
    const music::StereoBuffer mix = music::renderSong(song, report);
    const std::vector<float> frames = music::interleaved(mix);
    for (auto _ : state) {
        std::vector<unsigned char> stream;
        std::string error;
        if (!music::encodeVorbis(frames, 2, song.sampleRate, song.quality, stream, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(stream.data());
    }
}
BENCHMARK(EncodeTheWholeSong)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
