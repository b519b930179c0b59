// Loading and frame costs of the render engine at the show's size (1280 × 720), on whatever GL
// the headless backend finds (llvmpipe here). Everything is timed on the wall clock with GL
// finished on both sides: llvmpipe's GL_TIME_ELAPSED query spans only the last tile each thread
// drew, so it reads a few milliseconds for a scene draw of a tenth of a second or more. Mesa's
// shader cache is off, so every compile is a first one.
//
//   build/bench/render_bench                                  everything, in loading order (minutes)
//   build/bench/render_bench --benchmark_filter='Compile|Create|Frame'   without the IBL
//
// The IBL benchmarks compute the maps once for both sky probes (as the demo does) and once per
// probe, and print the ratio of the two at the end.
#include "gl/gl.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/environment_probe.h"
#include "render/show_parts.h"
#include "embedded/demo_ibl_shaders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t Width = ShowWidth;
constexpr int32_t Height = ShowHeight;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

ShaderPass irradiancePass = makeIrradiancePass();
ShaderPass prefilterPass = makePrefilterPass();
Show show;  // its passes, targets and probes; the lighting filters above are the benchmark's own

std::string stem(const char* path) {
    std::string s(path);
    const size_t slash = s.find_last_of('/');
    if (slash != std::string::npos) s = s.substr(slash + 1);
    const size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

void compileOrFail(ShaderPass& pass) {
    std::string diagnostic;
    if (pass.program == 0 && !pass.compile(diagnostic)) {
        std::fprintf(stderr, "render_bench: %s\n", diagnostic.c_str());
        std::exit(1);
    }
}

// What the benchmarks after the loading steps need, whichever of those ran.
void ensureLoaded() {
    for (ShaderPass& pass : ShowParts::of(show).scenePasses) compileOrFail(pass);
    for (size_t i = 0; i < PostPassCount; ++i) {
        compileOrFail(ShowParts::of(show).postPasses[i]);
        if (ShowParts::of(show).renderTargets[i].framebuffer == 0) ShowParts::of(show).renderTargets[i].create(Width, Height);
    }
    compileOrFail(irradiancePass);
    compileOrFail(prefilterPass);
    ShowParts::of(show).screenFramebuffer = platform::screenFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, show.screenFramebuffer());
}

void compileOnce(benchmark::State& state, ShaderPass* pass) {
    for (auto _ : state) {
        if (pass->program != 0) pass->release();
        const auto start = Clock::now();
        compileOrFail(*pass);
        state.SetIterationTime(secondsSince(start));
    }
}

void createTarget(benchmark::State& state, RenderTarget* target) {
    for (auto _ : state) {
        if (target->framebuffer != 0) target->release();
        const auto start = Clock::now();
        target->create(Width, Height);
        glFinish();
        state.SetIterationTime(secondsSince(start));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
}

void BrdfTable(benchmark::State& state) {
    for (auto _ : state) {
        BrdfLut lut;
        std::string diagnostic;
        const auto start = Clock::now();
        if (!lut.create(diagnostic)) state.SkipWithError(diagnostic.c_str());
        state.SetIterationTime(secondsSince(start));
        glDeleteTextures(1, &lut.texture);
    }
}

// Tile by tile clock of a precompute, through the keep-going hook: when each tile ended and what
// was drawn (the program current then and, for the specular filter, the mip level).
struct TileClock {
    Clock::time_point start;
    struct Tile {
        double end;       // seconds since start
        GLint program;    // GL program that drew the tile
        GLint level;      // `level` uniform of the prefilter program, else 0
    };
    std::vector<Tile> tiles;
};

bool recordTile(void* context) {
    auto* clock = static_cast<TileClock*>(context);
    GLint program = 0, level = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (static_cast<GLuint>(program) == prefilterPass.program) {
        glGetUniformiv(static_cast<GLuint>(program), UniformLocation::Level, &level);
    }
    clock->tiles.push_back({secondsSince(clock->start), program, level});
    return true;
}

double iblOnceSeconds = 0;
double iblPerProbeSeconds = 0;

// The demo's precompute: probe 0 draws and filters the sky, probe 2 takes its maps. Reports the
// steps from the tile clock, and the longest single wait for GL between two hook calls.
void IblComputedOnce(benchmark::State& state) {
    ensureLoaded();
    for (auto _ : state) {
        TileClock clock;
        IblSettings settings;
        settings.work.keepGoing = {&recordTile, &clock};
        std::string diagnostic;
        clock.start = Clock::now();
        for (int32_t k : {0, 2}) {
            ShowParts::of(show).probes[k].release();
            if (!ShowParts::of(show).probes[k].precompute(irradiancePass, prefilterPass, diagnostic, settings)) {
                state.SkipWithError(diagnostic.c_str());
            }
        }
        const double total = secondsSince(clock.start);
        state.SetIterationTime(total);
        iblOnceSeconds = total;

        // Sum the tile times by step; the time before a tile belongs to it.
        const IblSettings defaults;
        double previous = 0, longest = 0;
        for (const TileClock::Tile& tile : clock.tiles) {
            std::string step = "sky_s";
            if (static_cast<GLuint>(tile.program) == irradiancePass.program) step = "irradiance_s";
            if (static_cast<GLuint>(tile.program) == prefilterPass.program) {
                step = "specular" + std::to_string(defaults.specularSize >> tile.level) + "_s";
            }
            state.counters[step] += tile.end - previous;
            longest = std::max(longest, tile.end - previous);
            previous = tile.end;
        }
        state.counters["longest_wait_s"] = longest;
        state.counters["tiles"] = static_cast<double>(clock.tiles.size());
        state.counters["probe2_s"] = total - previous;
    }
}

// Both sky probes computed on their own, as without sharing.
void IblComputedPerProbe(benchmark::State& state) {
    ensureLoaded();
    for (auto _ : state) {
        std::string diagnostic;
        const auto start = Clock::now();
        for (int32_t k = 0; k < 2; ++k) {
            EnvironmentProbe own(ibl_shaders::sky.text());
            if (!own.precompute(irradiancePass, prefilterPass, diagnostic)) state.SkipWithError(diagnostic.c_str());
            own.release();
        }
        const double total = secondsSince(start);
        state.SetIterationTime(total);
        iblPerProbeSeconds = total;
    }
}

void Frame(benchmark::State& state) {
    ensureLoaded();
    const auto scene = static_cast<Scene>(state.range(0));
    show.drawFrame(scene, -1, 0);  // the driver's machine code for these programs
    int32_t t = 4000;
    for (auto _ : state) {
        glFinish();
        const Clock::time_point start = Clock::now();
        show.drawFrame(scene, t, t);
        glFinish();
        state.SetIterationTime(secondsSince(start));
        t += 16;
    }
}

void FrameStep(benchmark::State& state, int32_t step) {
    ensureLoaded();
    show.drawFrame(Scene::Figure, -1, 0);
    for (auto _ : state) {
        glFinish();
        const Clock::time_point start = Clock::now();
        show.drawFrameStep(Scene::Figure, step, 4000, 4000);
        glFinish();
        state.SetIterationTime(secondsSince(start));
    }
}

void registerAll() {
    auto once = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    for (ShaderPass& pass : ShowParts::of(show).scenePasses) {
        once(benchmark::RegisterBenchmark(("Compile/scene/" + stem(pass.name)).c_str(), compileOnce, &pass));
    }
    for (size_t i = 0; i < PostPassCount; ++i) {
        once(benchmark::RegisterBenchmark(("Compile/post/" + stem(showState(show).postPasses[i].name)).c_str(), compileOnce,
                                          &ShowParts::of(show).postPasses[i]));
        once(benchmark::RegisterBenchmark(("CreateTarget/" + std::to_string(i)).c_str(), createTarget,
                                          &ShowParts::of(show).renderTargets[i]));
    }
    once(benchmark::RegisterBenchmark("Compile/ibl/irradiance", compileOnce, &irradiancePass));
    once(benchmark::RegisterBenchmark("Compile/ibl/prefilter", compileOnce, &prefilterPass));
    once(benchmark::RegisterBenchmark("BrdfTable", BrdfTable));
    once(benchmark::RegisterBenchmark("IblComputedOnce", IblComputedOnce));
    once(benchmark::RegisterBenchmark("IblComputedPerProbe", IblComputedPerProbe));
    benchmark::RegisterBenchmark("Frame", Frame)
        ->DenseRange(0, SceneCount - 1)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    for (int32_t step = 0; step < FrameStepCount; ++step) {
        const std::string name = step == 0 ? "scene0" : stem(showState(show).postPasses[static_cast<size_t>(step - 1)].name);
        benchmark::RegisterBenchmark(("FrameStep/" + std::to_string(step) + "/" + name).c_str(), FrameStep, step)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    std::string error;
    if (!openGraphics(Width, Height, false, error)) {
        std::fprintf(stderr, "render_bench: %s\n", error.c_str());
        return 1;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (iblOnceSeconds > 0 && iblPerProbeSeconds > 0) {
        std::printf("IBL for both sky probes: computed once %.1f s, per probe %.1f s, ratio %.3f\n", iblOnceSeconds,
                    iblPerProbeSeconds, iblOnceSeconds / iblPerProbeSeconds);
    }
    platform::close();
    return 0;
}
