/*
 * Binds the bar's program first, since glUniform1f writes to whichever program is current, then
 * draws one frame and presents it.
 */
#include "host/loading_bar.h"

#include "gl/gl.h"
#include "platform/platform.h"
#include "embedded/demo_shaders.h"

ShaderPass loadingBar(shaders::loading_bar_frag.text(), 0, nullptr, shaders::loading_bar_frag.name);

void drawLoadingBar(float progress, int32_t width, int32_t height) {
    loadingBar.use();
    glUniform1f(UniformLocation::Progress, progress);
    loadingBar.draw(width, height, -1);
    platform::present();
}
