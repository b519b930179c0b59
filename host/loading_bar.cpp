#include "host/loading_bar.h"

#include "gl/gl.h"
#include "host/graphics.h"
#include "platform/platform.h"
#include "embedded/demo_shaders.h"

ShaderPass makeLoadingBar() {
    return ShaderPass(shaders::loading_bar_frag.text(), 0, nullptr, shaders::loading_bar_frag.name);
}

void drawLoadingBar(const ShaderPass& bar, float progress) {
    bar.use();
    glUniform1f(UniformLocation::Progress, progress);
    bar.draw(ScreenWidth, ScreenHeight, -1);
    platform::present();
}
