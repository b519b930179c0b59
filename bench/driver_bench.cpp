// The show's speed, on the headless backend:
//   FrameOwnSide   CPU time of one frame outside the GL driver at full size: the timeline
//                  evaluated once, its values sent into all 27 passes and every call made, with
//                  the calls stopped at a counter instead of reaching the GL
//   FrameGlCalls   GL calls of one frame, by kind, against the frame's budget
//   FrameRate      frames of the played show per second (drawn and finished), full and reduced
//   ShowFrames     frames per second over the whole show, one frame every two beats, at the
//                  studio's size (640 × 360) and the show's
//   Loading        each piece of loading, timed, and the longest time the window left input
//                  unanswered (run by name; at full size it takes minutes on a software GL):
//                    build/bench/driver_bench --benchmark_filter=Loading/1280
#include "host/driver.h"
#include "render/show.h"
#include "render/overlay_images.h"
#include "gl/gl.h"
#include "host/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/gl_call_counter.h"
#include "timeline/scene_schedule.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Opens the headless screen at width × height and makes what a played frame needs: the whole
// pipeline, the images and the lighting maps (these at a small size: a frame reads them the
// same way whatever their size).
Show show;

void prepare(benchmark::State& state, int32_t width, int32_t height) {
    std::string error;
    if (!openGraphics(width, height, false, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const ShowSetup setup{width, height, quickIblSettings(), platform::screenFramebuffer()};
    for (int32_t step = 0; step < LoadStepCount; ++step) {
        for (int32_t i = 0; i < show.loadStepRuns(static_cast<LoadStep>(step)); ++i) {
            if (!show.runLoadStep(static_cast<LoadStep>(step), i, setup, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        if (static_cast<LoadStep>(step) == LoadStep::PostPassesAndTargets) glBindFramebuffer(GL_FRAMEBUFFER, setup.screenFramebuffer);
    }
    gl_call_counter::install();
}

void finish() {
    show.release();
    platform::close();
}

void FrameOwnSide(benchmark::State& state) {
    prepare(state, ShowWidth, ShowHeight);
    gl_call_counter::setForwarding(false);
    int32_t t = 100000;
    for (auto _ : state) {
        show.drawFrame(Scene::Figure, t, t);
        t += 33;
    }
    gl_call_counter::setForwarding(true);
    finish();
}
BENCHMARK(FrameOwnSide)->Unit(benchmark::kMicrosecond);

void FrameGlCalls(benchmark::State& state) {
    prepare(state, 64, 36);
    const auto scene = static_cast<Scene>(state.range(0));
    gl_call_counter::Counts frame;
    for (auto _ : state) {
        const gl_call_counter::Counts before = gl_call_counter::snapshot();
        show.drawFrame(scene, 100000, 100000);
        frame = gl_call_counter::snapshot() - before;
    }
    using namespace gl_call_counter;
    state.counters["programs"] = static_cast<double>(frame.entryPoints[glUseProgram_index]);
    state.counters["framebuffers"] = static_cast<double>(frame.entryPoints[glBindFramebuffer_index]);
    state.counters["lodBias"] = static_cast<double>(frame.direct[glTexParameterf_index]);
    state.counters["textureBinds"] = static_cast<double>(frame.direct[glBindTexture_index]);
    state.counters["uniforms"] = static_cast<double>(
        frame.entryPoints[glUniform1f_index] + frame.entryPoints[glUniform2f_index] +
        frame.entryPoints[glUniform3f_index] + frame.entryPoints[glUniform4f_index] + frame.entryPoints[glUniform1i_index]);
    state.counters["draws"] = static_cast<double>(frame.direct[glDrawArrays_index]);
    state.counters["all"] = static_cast<double>(frame.total());
    finish();
}
BENCHMARK(FrameGlCalls)->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

void FrameRate(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    prepare(state, width, height);
    int32_t t = 100000;
    for (auto _ : state) {
        show.drawFrame(Scene::Figure, t, t);
        glFinish();
        t += 33;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    finish();
}
BENCHMARK(FrameRate)->Args({1280, 720})->Args({320, 180})->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// Every section and scene once, so that no single view decides the rate.
void ShowFrames(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    prepare(state, width, height);
    // The driver builds each program's code at its first draw: not part of the rate.
    show.warmVariants();
    for (int32_t scene = 0; scene < SceneCount; ++scene) show.drawFrame(static_cast<Scene>(scene), 0, 0);
    glFinish();
    int32_t frames = 0;
    for (auto _ : state) {
        for (int32_t t = 0; t < ShowEndTime; t += 2000) {
            show.drawFrame(sceneAt(t), t, t);
            glFinish();
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    finish();
}
BENCHMARK(ShowFrames)->Args({640, 360})->Args({1280, 720})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void Loading(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<StepTime> times;
        DemoSettings settings;
        settings.width = static_cast<int32_t>(state.range(0));
        settings.height = static_cast<int32_t>(state.range(1));
        settings.changeDisplayMode = false;
        settings.minimumLoadingMilliseconds = 0;
        settings.stepTimes = &times;
        // Escape once loading is over: the warm-up is FrameRate's business.
        int32_t presents = 0;
        platform::headless::startRecording();
        platform::headless::setPresentNote([&](const platform::headless::Frame&) {
            if (++presents == 39) platform::headless::pressEscape();
            return 0;
        });
        runDemo(settings);
        platform::headless::stopRecording();

        std::map<std::string, int64_t> byStep;
        int64_t total = 0;
        for (const StepTime& step : times) {
            std::printf("  %-48s %3d %8lld ms\n", step.what, step.index, static_cast<long long>(step.milliseconds));
            byStep[step.what] += step.milliseconds;
            total += step.milliseconds;
        }
        for (const auto& [what, ms] : byStep) state.counters[what] = static_cast<double>(ms);
        state.counters["total ms"] = static_cast<double>(total);
        state.counters["longest unanswered ms"] = static_cast<double>(platform::headless::longestPumpGapMilliseconds());
    }
}
BENCHMARK(Loading)->Args({320, 180})->Args({1280, 720})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
