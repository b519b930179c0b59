#include "host/driver.h"

#include "audio/clock.h"
#include "audio/music.h"
#include "audio/playback.h"
#include "gl/gl.h"
#include "host/graphics.h"
#include "host/loading_bar.h"
#include "host/placeholder_frame.h"
#include "host/play_loop.h"
#include "platform/platform.h"
#include "embedded/demo_music.h"

#include <cstdio>
#include <string>

namespace {

int reportFailure(const char* step, const std::string& detail) {
    platform::reportFailure(std::string("demo: ") + step + " failed: " + detail);
    return 1;
}

constexpr int32_t MinimumLoadingMilliseconds = 5000;  // the music never starts earlier
constexpr float LoadingStep = 1.0f / 41.0f;           // bar growth per loading step

void showLoadingBar(const ShaderPass& bar, float progress) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, ScreenWidth, ScreenHeight);
    drawLoadingBar(bar, progress);
}

// The one seam between the play loop and the pictures; becomes drawFrame(scene, t, t) of the
// frame pipeline.
void drawShowFrame(const ShaderPass& placeholder, int32_t scene, int32_t t) {
    drawPlaceholderFrame(placeholder, scene, t);
}

}  // namespace

int runDemo() {
    ShaderPass loadingBar = makeLoadingBar();
    ShaderPass placeholder = makePlaceholderFrame();

    std::string error;
    if (!openGraphics(ScreenWidth, ScreenHeight, true, error)) return reportFailure("opening the window", error);

    // The whole music is decoded before anything is drawn.
    audio::Music music;
    if (!audio::decodeMusic(content::music.data, content::music.size, music, error)) {
        return reportFailure("decoding the music", error);
    }
    // The clock stops where the music ends; a shorter piece would leave the show hanging on its
    // last frame.
    const int32_t musicEnd = audio::milliBeatsFromFrames(static_cast<uint32_t>(music.frameCount), music.sampleRate);
    if (!clockReachesTheEnd(musicEnd)) {
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "it lasts %.3f beats, but the show runs until the music passes beat %.3f; build the demo "
                      "with a piece of %d beats",
                      musicEnd / 1000.0, ShowEndClock / 1000.0, RequiredMusicBeats);
        return reportFailure("checking the music", detail);
    }
    audio::Playback playback;
    std::string warning;
    if (!audio::openPlayback(playback, music, warning)) std::fprintf(stderr, "demo: %s\n", warning.c_str());
    if (!platform::pumpMessages()) return 0;

    const int64_t startStamp = platform::nowMilliseconds();
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    platform::present();

    // Loading, one bar step per finished piece.
    if (!loadingBar.compile(error)) return reportFailure("building the shaders", error);
    if (!platform::pumpMessages()) return 0;
    float progress = 0.0f;
    showLoadingBar(loadingBar, progress);

    if (!placeholder.compile(error)) return reportFailure("building the shaders", error);
    if (!platform::pumpMessages()) return 0;
    progress += LoadingStep;
    showLoadingBar(loadingBar, progress);

    // Escape pressed from here on is seen by the first pump of the play loop.
    const int64_t remaining = MinimumLoadingMilliseconds - (platform::nowMilliseconds() - startStamp);
    if (remaining > 0) platform::sleep(static_cast<int32_t>(remaining));
    showLoadingBar(loadingBar, progress);

    audio::startPlayback(playback);
    runPlayLoop([&] { return audio::readClock(playback); },
                [&](int32_t scene, int32_t t) { drawShowFrame(placeholder, scene, t); });

    placeholder.release();
    return 0;
}
