// The whole program on the headless backend at a reduced size, its platform calls recorded: where
// it pumps, presents and sleeps, what each present shows, and how Escape ends it in each phase.
// The virtual audio device is driven fast, so a whole show takes a few dozen frames.
#include "host/driver.h"
#include "render/frame_pipeline.h"
#include "render/show_parts.h"
#include "gl/context.h"
#include "gl/gl_check.h"
#include "gl/gl.h"
#include "host/loading_bar.h"
#include "timeline/scene_schedule.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"
#include "tests/allocation_counter.h"
#include "support/gl_call_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

using platform::headless::Call;
using platform::headless::RecordedCall;

// The smallest picture whose bloom pyramid keeps a pixel at its coarsest level (shift 7).
constexpr int32_t Width = 256;
constexpr int32_t Height = 144;
constexpr int32_t NotABar = -1;  // a present that shows something besides the bar

RecordedCall pump(bool goOn = true) { return {Call::Pump, goOn ? 1 : 0}; }
RecordedCall present(int32_t barColumns) { return {Call::Present, barColumns}; }

// A present shows the bar when the loading bar's program drew it; the note is then the number of
// lit columns, or NotABar when its pixels are not a bar (anything but black and white, or lit
// outside the bar's rows). A frame of the show is NotABar.
int32_t barColumnsShown(const platform::headless::Frame& frame) {
    // The loading bar's program is the one that declares the bar's fill; before any program, the
    // cleared screen is the empty bar.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (current != 0 && glGetUniformLocation(static_cast<GLuint>(current), "progress") != UniformLocation::Progress) return NotABar;
    int32_t columns = 0;
    for (int32_t y = 0; y < frame.height; ++y) {
        // The bar's rows: |0.5 − pos.y| < 0.05.
        const bool band = std::abs(0.5f - (static_cast<float>(y) + 0.5f) / static_cast<float>(frame.height)) < 0.05f;
        for (int32_t x = 0; x < frame.width; ++x) {
            const uint8_t* p = &frame.rgba[static_cast<size_t>((y * frame.width + x) * 4)];
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            if (!black && !(white && band)) return NotABar;
            if (white && y == frame.height / 2) ++columns;
        }
    }
    return columns;
}

// Columns the bar lights at progress p, the way the fragment program decides it.
// The lighting precompute at a size a software renderer does in a moment.
int32_t columnsLit(float progress) {
    int32_t columns = 0;
    for (int32_t x = 0; x < Width; ++x) {
        if ((static_cast<float>(x) + 0.5f) / static_cast<float>(Width) < progress) ++columns;
    }
    return columns;
}

struct ShowRun {
    int exitCode = -1;
    std::vector<RecordedCall> calls;
    std::vector<PlayedFrame> frames;
    bool musicStarted = false;
    bool scenePassesReleased = false;
    std::string renderer;  // GL_RENDERER of the run's context
};

constexpr int64_t Never = -1;

// Runs the show with Escape pressed right after present number `escapeAfterPresent` (0 is the
// cleared screen of start-up, 1 the first bar), moving the music on by `framesPerPresent` sample
// frames with every present once it plays.
ShowRun runShow(int64_t escapeAfterPresent, uint32_t framesPerPresent = 88200) {
    platform::headless::startRecording();
    uint32_t musicPosition = 0;
    int64_t presents = 0;
    bool musicStarted = false;
    std::string renderer;
    platform::headless::setPresentNote([&](const platform::headless::Frame& frame) {
        if (presents++ == 0) renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (presents == escapeAfterPresent + 1) platform::headless::pressEscape();
        if (platform::headless::audio::playing()) {
            musicStarted = true;
            musicPosition += framesPerPresent;
            platform::headless::audio::setPosition(musicPosition);
        }
        return barColumnsShown(frame);
    });
    ShowRun run;
    DemoSettings settings;
    settings.width = Width;
    settings.height = Height;
    settings.changeDisplayMode = false;
    settings.ibl = quickIblSettings();
    settings.playedFrames = &run.frames;
    Show show;
    settings.show = &show;
    run.exitCode = runDemo(settings);
    run.calls = platform::headless::recordedCalls();
    platform::headless::stopRecording();
    run.musicStarted = musicStarted;
    run.renderer = renderer;
    run.scenePassesReleased = std::all_of(showState(show).scenePasses.begin(), showState(show).scenePasses.end(),
                                          [](const ShaderPass& pass) { return pass.program == 0; });
    return run;
}

// Long loading work looks at input between its pieces; runs of pumps count as one here.
std::vector<RecordedCall> withPumpRunsJoined(const std::vector<RecordedCall>& calls) {
    std::vector<RecordedCall> joined;
    for (const RecordedCall& c : calls) {
        if (c.call == Call::Pump && !joined.empty() && joined.back().call == Call::Pump) {
            joined.back().value = std::min(joined.back().value, c.value);
        } else {
            joined.push_back(c);
        }
    }
    return joined;
}

// The calls of loading, as the show's order of work places them: after start-up's pump and the
// cleared screen, each loading step's pump (the image uploads only look at input) and bar.
// `progress` is the bar's afterwards.
std::vector<RecordedCall> loadingCalls(float& progress) {
    const Show show;  // how many of each step there are
    std::vector<RecordedCall> calls = {pump(), present(0)};
    progress = 0.0f;
    for (const LoadingStep& step : LoadingSteps) {
        for (int32_t i = 0; i < loadingRuns(step, show); ++i) {
            progress = advanceProgress(progress, step.barSteps);
            calls.push_back(pump());
            calls.push_back(present(columnsLit(progress)));
        }
    }
    return calls;
}

int64_t countOf(const std::vector<RecordedCall>& calls, Call call) {
    return std::count_if(calls.begin(), calls.end(), [&](const RecordedCall& c) { return c.call == call; });
}

TEST(Driver, AWholeShowLoadsWarmsUpPausesPlaysEveryRowInOrderAndEnds) {
    testing::internal::CaptureStderr();
    const ShowRun run = runShow(Never);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exitCode, 0);
    // On a software renderer the long loading is announced once, naming the renderer.
    const std::string announcement = "demo: drawing on " + run.renderer + ", a software renderer";
    const size_t at = said.find(announcement);
    if (isSoftwareRenderer(run.renderer.c_str())) {
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(announcement, at + 1), std::string::npos) << "once: " << said;
    } else {
        EXPECT_EQ(at, std::string::npos) << said;
    }
    const std::vector<RecordedCall> calls = withPumpRunsJoined(run.calls);

    // Loading: one bar after each step, a pump before it where the show places one.
    float progress = 0.0f;
    const std::vector<RecordedCall> loading = loadingCalls(progress);
    ASSERT_GE(calls.size(), loading.size());
    EXPECT_EQ(std::vector<RecordedCall>(calls.begin(), calls.begin() + static_cast<ptrdiff_t>(loading.size())), loading);

    // Warm-up: 180 frames, each drawn while looking at input and followed by a bar frame; the bar
    // is full from the third on.
    size_t next = loading.size();
    for (int32_t frame = 0; frame < 180; ++frame, next += 3) {
        progress = advanceProgress(progress, 1);
        ASSERT_LT(next + 2, calls.size());
        EXPECT_EQ(calls[next], pump()) << "looks at input while drawing warm-up frame " << frame;
        EXPECT_EQ(calls[next + 1], present(NotABar)) << "warm-up frame " << frame;
        EXPECT_EQ(calls[next + 2], present(columnsLit(progress))) << "bar after warm-up frame " << frame;
        if (frame >= 2) {
            EXPECT_EQ(calls[next + 2].value, Width) << "full from the third warm-up frame";
        }
    }
    ASSERT_LT(next, calls.size());
    EXPECT_EQ(calls[next++], pump()) << "a look at input after the warm-up";

    // The pause up to 5000 ms after the start stamp, in slices that look at input.
    int32_t slept = 0;
    for (; next + 1 < calls.size() && calls[next].call == Call::Sleep; next += 2) {
        EXPECT_LE(calls[next].value, 50);
        EXPECT_GT(calls[next].value, 0);
        EXPECT_EQ(calls[next + 1], pump());
        slept += calls[next].value;
    }
    EXPECT_LE(slept, 5000);
    ASSERT_LT(next, calls.size());
    EXPECT_EQ(calls[next++], present(Width)) << "the bar once more, full";

    // Play: pump, frame, present, until the frame time passes the last row.
    ASSERT_FALSE(run.frames.empty());
    for (size_t frame = 0; frame < run.frames.size(); ++frame, next += 2) {
        ASSERT_LT(next + 1, calls.size());
        EXPECT_EQ(calls[next], pump());
        EXPECT_EQ(calls[next + 1], present(NotABar));
    }
    ASSERT_EQ(next + 1, calls.size()) << "the show ends after a pump, without drawing";
    EXPECT_EQ(calls[next], pump());

    // Every frame draws the scene of the row its time falls in (the music moves 2 s, about
    // 4.2 beats, a frame, less than a row), and the rows come in order.
    int32_t row = 0;
    for (const PlayedFrame& frame : run.frames) {
        while (row < SceneCueCount && SceneSchedule[row].end < frame.t) ++row;
        ASSERT_LT(row, SceneCueCount) << "a frame past the last row was drawn, t " << frame.t;
        EXPECT_EQ(frame.scene, SceneSchedule[row].scene) << "t " << frame.t;
    }
    EXPECT_EQ(row, SceneCueCount - 1) << "the last frame lies in the last row";
    EXPECT_TRUE(run.musicStarted);
    EXPECT_TRUE(run.scenePassesReleased) << "the full shutdown ran";
    EXPECT_EQ(gl_check::reportCount(), 0) << "GL errors or driver warnings, reported above (run with DEMO_GL_CHECK=1)";
}

TEST(Driver, APlayedFrameAllocatesNothingAndCreatesNoGlObject) {
    platform::headless::startRecording();
    uint32_t musicPosition = 0;
    int64_t playPresents = 0;
    int64_t allocationsAtFirstFrame = 0, allocationsAtLastFrame = 0;
    gl_call_counter::Counts glAtFirstFrame, glAtLastFrame;
    platform::headless::setPresentNote([&](const platform::headless::Frame&) {
        gl_call_counter::install();
        if (!platform::headless::audio::playing()) return 0;
        if (++playPresents == 1) {
            allocationsAtFirstFrame = allocation_counter::count();
            glAtFirstFrame = gl_call_counter::snapshot();
        }
        allocationsAtLastFrame = allocation_counter::count();
        glAtLastFrame = gl_call_counter::snapshot();
        musicPosition += 44100;
        platform::headless::audio::setPosition(musicPosition);
        return 0;
    });
    DemoSettings settings;
    settings.width = Width;
    settings.height = Height;
    settings.changeDisplayMode = false;
    settings.ibl = quickIblSettings();
    settings.minimumLoadingMilliseconds = 0;
    EXPECT_EQ(runDemo(settings), 0);
    platform::headless::stopRecording();

    ASSERT_GT(playPresents, 100);
    const gl_call_counter::Counts during = glAtLastFrame - glAtFirstFrame;
    if (allocation_counter::Counting) {
        EXPECT_EQ(allocationsAtLastFrame - allocationsAtFirstFrame, 0) << "over " << playPresents - 1 << " frames";
    }
    EXPECT_EQ(during.objectsCreated(), 0);
    EXPECT_GT(during.total(), 0) << "the counter sees the frames' calls";
}

TEST(Driver, EscapeWhileLoadingEndsTheProcessAtTheNextPumpWithoutMusicOrRelease) {
    // Presents: 0 the cleared screen, 1 the empty bar, 2 to 4 after the scene passes, 5 to 30
    // after the post passes, 31 after the lighting set-up, 32 to 34 after the probes (the next
    // pump after 31 and 33 comes inside a probe's precompute).
    for (int64_t escapeAfter : {0, 1, 3, 17, 31, 33}) {
        const ShowRun run = runShow(escapeAfter);
        EXPECT_EQ(run.exitCode, 0) << "Escape after present " << escapeAfter;
        EXPECT_EQ(countOf(run.calls, Call::Present), escapeAfter + 1) << "nothing is drawn after Escape, at " << escapeAfter;
        const std::vector<RecordedCall> joined = withPumpRunsJoined(run.calls);
        EXPECT_EQ(joined.back(), pump(false)) << "the process ends at a pump, at " << escapeAfter;
        EXPECT_FALSE(run.musicStarted) << escapeAfter;
        EXPECT_TRUE(run.frames.empty());
        if (escapeAfter >= 4) {
            EXPECT_FALSE(run.scenePassesReleased) << "no GL object is released, at " << escapeAfter;
        }
    }
}

TEST(Driver, EscapeDuringUploadsOrWarmUpIsSeenByThePlayLoopsFirstPump) {
    // Presents 35 to 38 follow the image uploads, 39 on are warm-up frames and their bars.
    for (int64_t escapeAfter : {35, 39, 100}) {
        const ShowRun run = runShow(escapeAfter);
        EXPECT_EQ(run.exitCode, 0) << escapeAfter;
        const std::vector<RecordedCall> joined = withPumpRunsJoined(run.calls);
        ASSERT_GE(joined.size(), 3u);
        EXPECT_EQ(joined.back().call, Call::Pump) << "the play loop's first pump ends it, at " << escapeAfter;
        EXPECT_EQ(joined[joined.size() - 2].call, Call::Present);
        EXPECT_NE(joined[joined.size() - 2].value, NotABar) << "the last thing shown is the bar, at " << escapeAfter;
        EXPECT_LT(countOf(run.calls, Call::Present), escapeAfter + 6) << "the warm-up stops early, at " << escapeAfter;
        EXPECT_EQ(countOf(run.calls, Call::Sleep), 0) << "and the pause, at " << escapeAfter;
        EXPECT_TRUE(run.frames.empty()) << "no frame is played, at " << escapeAfter;
        EXPECT_TRUE(run.scenePassesReleased) << "the full shutdown ran, at " << escapeAfter;
    }
}

}  // namespace
