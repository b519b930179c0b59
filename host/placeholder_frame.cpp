/*
 * Builds the one-pass frame and draws it over the whole default framebuffer. The scene uniform is
 * set after use() because glUniform1i writes to the program then current.
 */
#include "host/placeholder_frame.h"

#include "gl/gl.h"
#include "host/graphics.h"
#include "embedded/demo_shaders.h"

namespace {
constexpr int32_t SceneIndexLocation = 1;  // int, only in the placeholder
}

ShaderPass makePlaceholderFrame() {
    return ShaderPass(shaders::placeholder_frame_frag.text(), 0, nullptr, shaders::placeholder_frame_frag.name);
}

void drawPlaceholderFrame(const ShaderPass& pass, int32_t scene, int32_t t) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, ScreenWidth, ScreenHeight);
    pass.use();
    glUniform1i(SceneIndexLocation, scene);
    pass.draw(ScreenWidth, ScreenHeight, t);
}
