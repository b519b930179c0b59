// How long the driver takes to build composed programs: compile and link of the vertex stage and
// a fragment source, as at loading time, and the same followed by one 1 × 1 draw (llvmpipe turns
// the program into machine code only when it is first drawn). Mesa's shader cache is off so every
// build is a first one.
//
//   build/bench/glsl_compile_bench
#include "embedded/bench_fixed_block_programs.h"
#include "embedded/bench_generated_programs.h"
#include "gl/gl.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "render/shader_pass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void buildProgram(benchmark::State& state, const char* source, const char* name, bool draw) {
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, 1, 1);
    for (auto _ : state) {
        ShaderPass pass(source, 0, nullptr, name);
        std::string diagnostic;
        if (!pass.compile(diagnostic)) {
            state.SkipWithError(diagnostic.c_str());
            break;
        }
        if (draw) {
            pass.draw(1, 1, 0);
            glFinish();
        }
        pass.release();
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

// Every scene unit and a minimal scene text: the shared part of the two 3-D scene programs.
void SceneUnitsWithMinimalScene(benchmark::State& state) {
    buildProgram(state, bench_fixed_block_programs::minimal_scene.text(), "minimal_scene", false);
}
BENCHMARK(SceneUnitsWithMinimalScene)->Unit(benchmark::kMillisecond)->Iterations(5);

void SceneUnitsWithMinimalSceneAndFirstDraw(benchmark::State& state) {
    buildProgram(state, bench_fixed_block_programs::minimal_scene.text(), "minimal_scene", true);
}
BENCHMARK(SceneUnitsWithMinimalSceneAndFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(5);

// The title set: one unit.
void TitleUnitsOnly(benchmark::State& state) { buildProgram(state, bench_generated_programs::title_card.text(), "title_card", false); }
BENCHMARK(TitleUnitsOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    std::string error;
    if (!openGraphics(64, 64, false, error)) {
        std::fprintf(stderr, "glsl_compile_bench: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::close();
    return 0;
}
