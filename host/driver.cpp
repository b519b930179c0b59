#include "host/driver.h"

#include "host/gl.h"
#include "host/graphics.h"
#include "host/loading_bar.h"
#include "platform/platform.h"

#include <cstdio>
#include <string>

namespace {

int reportFailure(const char* step, const std::string& detail) {
    std::fprintf(stderr, "demo: %s failed: %s\n", step, detail.c_str());
    return 1;
}

constexpr int32_t MinimumLoadingMilliseconds = 5000;

}  // namespace

int runDemo() {
    ShaderPass loadingBar = makeLoadingBar();

    std::string error;
    if (!openGraphics(ScreenWidth, ScreenHeight, true, error)) return reportFailure("opening the window", error);
    if (!platform::pumpMessages()) return 0;

    const int64_t startStamp = platform::nowMilliseconds();
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    platform::present();

    if (!loadingBar.compile(error)) return reportFailure("building the shaders", error);

    // Until the scenes exist the loading bar is the show: it fills over the loading time.
    while (platform::pumpMessages()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, ScreenWidth, ScreenHeight);
        float elapsed = static_cast<float>(platform::nowMilliseconds() - startStamp);
        drawLoadingBar(loadingBar, elapsed / MinimumLoadingMilliseconds);
    }
    loadingBar.release();
    return 0;
}
