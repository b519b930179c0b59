/*
 * Draws one frame of the loading screen and presents it at once.
 */
#include "host/loading_bar.h"

#include "gl/gl.h"
#include "platform/platform.h"
#include "embedded/demo_shaders.h"

ShaderPass loadingBarPass() { return ShaderPass(shaders::loading_bar_frag.text(), 0, nullptr, shaders::loading_bar_frag.name); }

void drawLoadingBar(const ShaderPass& bar, float progress, int32_t width, int32_t height) {
    bar.use();
    // glUniform1f writes to the program in use, so bar.use() has to come first.
    glUniform1f(UniformLocation::Progress, progress);
    bar.draw(width, height, -1);
    platform::present();
}
