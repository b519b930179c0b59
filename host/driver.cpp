// The program driver.
//
// [SECTION] The run's state
// [SECTION] Loading: the table of steps
// [SECTION] Warm-up, pause, shutdown, final clean-up
// [SECTION] runDemo
#include "host/driver.h"

#include "audio/clock.h"
#include "audio/music.h"
#include "audio/playback.h"
#include "gl/context.h"
#include "gl/gl.h"
#include "gl/gl_check.h"
#include "host/graphics.h"
#include "host/input.h"
#include "host/loading_bar.h"
#include "host/play_loop.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "embedded/demo_music.h"

#include <cstdio>
#include <iterator>
#include <string>

// The run's state is one object that runDemo makes and hands down, the loading bar and the Show
// in it: their constructors only store their parameters, so no GL call happens before the context
// exists. Only the interrupt flag (base/interrupts.h) is global, as a signal handler needs.

namespace {

// [SECTION] The run's state --------------------------------------------------------------------

constexpr int32_t WarmUpRounds = 60;            // each round draws every scene once
constexpr int32_t PauseSliceMilliseconds = 50;  // the pause looks at input this often

struct Run {
    const DemoSettings* settings = nullptr;
    input::Input input;                // what the glances saw since the last pump
    ShaderPass loadingBar = loadingBarPass();
    audio::Music music;                // decoded whole before anything is drawn
    audio::Playback playback;          // the music's device, or the silent clock
    bool playbackOpen = false;         // openPlayback was called
    Show* show = nullptr;              // the engine: passes, targets, lighting, pictures
    float progress = 0.0f;             // the loading bar's fill; only grows
    int64_t startStamp = 0;            // platform milliseconds when loading began
    std::string error;                 // what failed, for the one sentence on stderr
};

int reportFailure(const char* step, const std::string& detail) {
    platform::reportFailure(std::string("demo: ") + step + " failed: " + detail);
    return 1;
}

// Progress grows by `steps`, then the bar is drawn at it.
void barStep(Run& run, int32_t steps) {
    run.progress = advanceProgress(run.progress, steps);
    drawLoadingBar(run.loadingBar, run.progress, run.settings->width, run.settings->height);
}

void bindScreen(const Run& run) {
    glBindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
    glViewport(0, 0, run.settings->width, run.settings->height);
}

// [SECTION] Loading: the table of steps ---------------------------------------------------------

// Long lighting work looks at input between its tiles, faces and levels and stops on Escape; the
// early exit follows at the step's pump.
ShowSetup showSetup(Run& run) {
    ShowSetup setup{run.settings->width, run.settings->height, run.settings->ibl, platform::screenFramebuffer()};
    setup.ibl.work.keepGoing = {[](void* input) { return static_cast<input::Input*>(input)->glance(); }, &run.input};
    return setup;
}

enum class Outcome {
    GoOn,
    Escape,   // a pump reported Escape: the early exit
    Failure,  // run.error says what failed
};

void recordTime(const Run& run, const char* what, int32_t index, int64_t since) {
    if (run.settings->stepTimes) run.settings->stepTimes->push_back({what, index, platform::nowMilliseconds() - since});
}

Outcome load(Run& run) {
    const ShowSetup setup = showSetup(run);
    for (const LoadingStep& step : LoadingSteps) {
        const LoadStep showStep = static_cast<LoadStep>(step.showStep);
        const char* what = step.showStep == BarStep ? "compile the loading bar" : Show::loadStepName(showStep);
        const int32_t runs = loadingRuns(step, *run.show);
        for (int32_t i = 0; i < runs; ++i) {
            const int64_t begun = platform::nowMilliseconds();
            gl_check::setStage(what, i);
            const bool done = step.showStep == BarStep ? run.loadingBar.compile(run.error)
                                                       : run.show->runLoadStep(showStep, i, setup, run.error);
            if (!done) return Outcome::Failure;
            if (step.pumps) {
                if (!run.input.pump()) return Outcome::Escape;
            } else {
                run.input.glance();  // Escape waits for the play loop's first pump
            }
            if (step.rebindsScreen) bindScreen(run);
            barStep(run, step.barSteps);
            recordTime(run, what, i, begun);
        }
    }
    return Outcome::GoOn;
}

// [SECTION] Warm-up, pause, shutdown, final clean-up -----------------------------------------------

// First one pixel of each pass copy with fixed switches, then every scene through the whole
// pipeline, each frame followed by a bar frame. The frame is drawn pass by pass with a look at
// input after each (a full-size frame takes seconds on a software renderer); an Escape seen ends
// the warm-up early and the play loop's first pump then ends the show.
void warmUp(Run& run) {
    gl_check::setStage("warm-up");
    for (int32_t i = 0; i < run.show->variantCount(); ++i) {
        if (!run.input.glance()) return;
        run.show->warmVariant(i);
    }
    for (int32_t round = 0; round < WarmUpRounds; ++round) {
        for (int32_t scene = 0; scene < SceneCount; ++scene) {
            const int64_t begun = platform::nowMilliseconds();
            for (int32_t step = 0; step < FrameStepCount; ++step) {
                if (!run.input.glance()) return;
                run.show->drawFrameStep(static_cast<Scene>(scene), step, -1, 0);
            }
            platform::present();
            barStep(run, 1);
            recordTime(run, "warm-up frame", round * SceneCount + scene, begun);
        }
    }
    run.input.glance();
}

// Pads loading to the minimum from the start stamp, in slices that keep looking at input; a
// longer loading is not prolonged, and an Escape seen ends the pause early.
void pause(Run& run) {
    const int64_t begun = platform::nowMilliseconds();
    for (;;) {
        const int64_t remaining = run.settings->minimumLoadingMilliseconds - (platform::nowMilliseconds() - run.startStamp);
        if (remaining <= 0 || run.input.escapePending()) break;
        platform::sleep(static_cast<int32_t>(remaining < PauseSliceMilliseconds ? remaining : PauseSliceMilliseconds));
        run.input.glance();
    }
    recordTime(run, "pause", 0, begun);
}

void shutDown(Run& run) {
    gl_check::setStage("shutdown");
    run.show->release();
}

// On every way out, right before the process ends: the audio device and the window close, which
// gives the display its mode back, and the music is freed. (The render targets keep their texture
// names in themselves, so destroying them frees nothing.)
void endRun(Run& run) {
    if (run.playbackOpen) audio::closePlayback(run.playback);
    audio::releaseMusic(run.music);
    platform::close();
}

struct EndRunOnEveryWayOut {
    Run& run;
    ~EndRunOnEveryWayOut() { endRun(run); }
};

}  // namespace

// [SECTION] runDemo ----------------------------------------------------------------------------------

int runDemo(const DemoSettings& settings) {
    Run run;
    run.settings = &settings;
    Show ownShow;
    run.show = settings.show ? settings.show : &ownShow;
    const EndRunOnEveryWayOut endRunOnEveryWayOut{run};

    // Start-up.
    std::string error;
    if (!openGraphics(settings.width, settings.height, settings.changeDisplayMode, error)) {
        return reportFailure("opening the window", error);
    }

    // The whole music is decoded before anything is drawn.
    if (!audio::decodeMusic(content::music.data, content::music.size, run.music, error)) {
        return reportFailure("decoding the music", error);
    }
    // The clock stops where the music ends; a shorter piece would leave the show hanging on its
    // last frame.
    const int32_t musicEnd = audio::milliBeatsFromFrames(static_cast<uint32_t>(run.music.frameCount), run.music.sampleRate);
    if (!clockReachesTheEnd(musicEnd)) {
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "it lasts %.3f beats, but the show runs until the music passes beat %.3f; build the demo "
                      "with a piece of %d beats",
                      musicEnd / 1000.0, ShowEndClock / 1000.0, RequiredMusicBeats);
        return reportFailure("checking the music", detail);
    }
    std::string warning;
    if (!audio::openPlayback(run.playback, run.music, warning)) std::fprintf(stderr, "demo: %s\n", warning.c_str());
    run.playbackOpen = true;
    if (!run.input.pump()) return 0;

    run.startStamp = platform::nowMilliseconds();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    platform::present();
    // On the CPU the lighting maps hold the bar at three quarters for minutes and the warm-up
    // holds it full for minutes more; whoever watches learns that this is expected.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (isSoftwareRenderer(renderer)) {
        std::fprintf(stderr,
                     "demo: drawing on %s, a software renderer, so loading takes a few minutes: the lighting maps "
                     "first, then a warm-up with the bar full.\n",
                     renderer);
    }

    // Loading, warm-up, pause.
    switch (load(run)) {
    case Outcome::Escape: return 0;
    case Outcome::Failure: return reportFailure("building the shaders", run.error);
    case Outcome::GoOn: break;
    }
    warmUp(run);
    pause(run);
    drawLoadingBar(run.loadingBar, run.progress, settings.width, settings.height);

    // Play.
    audio::startPlayback(run.playback);
    gl_check::setStage("play");
    runPlayLoop(run.input, [&run] { return audio::readClock(run.playback); },
                [&run](Scene scene, int32_t t) {
                    if (run.settings->playedFrames) run.settings->playedFrames->push_back({scene, t});
                    run.show->drawFrame(scene, t, t);
                });

    shutDown(run);
    return 0;
}
