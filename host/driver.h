// The program driver: start-up, loading, warm-up, the pause, the play loop and shutdown, in one
// thread.
#pragma once

#include "render/show.h"
#include "render/show_size.h"

#include <cstdint>
#include <vector>

// How long one piece of loading took, for the benchmark.
struct StepTime {
    const char* what;      // the step, as the loading table names it
    int32_t index;         // which run of it (scene, pass, probe, image, warm-up frame), 0 based
    int64_t milliseconds;  // its work, the pump and its bar draw
};

// One frame of the played show, for tests and the benchmark.
struct PlayedFrame {
    Scene scene;    // drawn
    int32_t t;      // frame time (MilliBeats)
};

struct DemoSettings {
    int32_t width = ShowWidth;                    // the picture (pixels); tests run smaller
    int32_t height = ShowHeight;
    bool changeDisplayMode = true;                // ask the display for width × height
    int32_t minimumLoadingMilliseconds = 5000;    // the music never starts earlier after start-up
    IblSettings ibl;                              // sizes and sample counts of the lighting precompute
    std::vector<StepTime>* stepTimes = nullptr;   // when set, receives the time of every piece of loading
    std::vector<PlayedFrame>* playedFrames = nullptr;  // when set, receives every frame of the play loop
    Show* show = nullptr;                         // when set, the run loads and releases this one (tests look at it)
};

// Loading as the driver does it: the loading bar's own program, then the show's loading steps
// in their order, each run Show::loadStepRuns times.
constexpr int32_t BarStep = -1;

struct LoadingStep {
    int32_t showStep;     // a LoadStep, or BarStep: compile the loading bar once
    bool pumps;           // pump messages after the work: Escape takes the early exit
    bool rebindsScreen;   // then bind the default framebuffer and the full viewport
    int32_t barSteps;     // then the progress grows by this many steps and the bar is drawn
};

inline constexpr LoadingStep LoadingSteps[] = {
    //  step                                              pumps  rebinds bar
    {BarStep,                                             true,  false,  0},
    {static_cast<int32_t>(LoadStep::ScenePasses),          true,  false,  1},
    {static_cast<int32_t>(LoadStep::PostPassesAndTargets), true,  true,   1},
    {static_cast<int32_t>(LoadStep::Lighting),             true,  true,   2},
    {static_cast<int32_t>(LoadStep::Probes),               true,  true,   1},
    {static_cast<int32_t>(LoadStep::Images),               false, false,  1},
};
static_assert(sizeof LoadingSteps / sizeof LoadingSteps[0] == LoadStepCount + 1, "every loading step of the show has its row");

// How often a row of LoadingSteps runs for `show`.
inline int32_t loadingRuns(const LoadingStep& step, const Show& show) {
    return step.showStep == BarStep ? 1 : show.loadStepRuns(static_cast<LoadStep>(step.showStep));
}

// Runs the whole show; answers the process exit code: 0 when it ran to its end or Escape or an
// interrupt ended it, non-zero after a failure that was reported on stderr. On every way out the
// audio device and the window are closed and the display is given back as it was.
int runDemo(const DemoSettings& settings = {});
