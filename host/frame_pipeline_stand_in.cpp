// STAND-IN: see frame_pipeline_stand_in.h.
#include "host/frame_pipeline_stand_in.h"

#include "gl/gl.h"
#include "embedded/demo_shaders.h"

namespace {
const char* placeholderText() { return shaders::placeholder_frame_frag.text(); }
const char* const PlaceholderName = "placeholder_frame.frag";
constexpr int32_t SceneIndexLocation = 1;  // int, only in the placeholder

// Each use builds a separate ShaderPass, so the passes share the placeholder's text but are
// distinct objects.
#define PLACEHOLDER ShaderPass(placeholderText(), 0, nullptr, PlaceholderName)
}  // namespace

std::array<ShaderPass, PostPassCount> postPasses = {
    PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER,
    PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER,
    PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER,
    PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER, PLACEHOLDER};
ShaderPass scenePasses[SceneCount] = {PLACEHOLDER, PLACEHOLDER, PLACEHOLDER};
// The middle probe has a null source, so its hasSky() answers false.
EnvironmentProbe probes[SceneCount] = {EnvironmentProbe("sky"), EnvironmentProbe(nullptr), EnvironmentProbe("sky")};
std::array<RenderTarget, RenderTargetCount> renderTargets;

ShaderPass makeIrradiancePass() { return PLACEHOLDER; }
ShaderPass makePrefilterPass() { return PLACEHOLDER; }

void drawFrame(int32_t scene, int32_t t, int32_t tOutput) {
    for (int32_t step = 0; step < FrameStepCount; ++step) drawFrameStep(scene, step, t, tOutput);
}

// Of steps 0 to 26 only the last draws; the others return at once, so a full round of steps yields
// one picture.
void drawFrameStep(int32_t scene, int32_t step, int32_t t, int32_t tOutput) {
    (void)t;
    if (step != FrameStepCount - 1) return;
    // The viewport takes its size from the first target, which must have been created before;
    // until then it is 0 by 0.
    const RenderTarget& screen = renderTargets[0];
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.width, screen.height);
    scenePasses[scene].use();
    // glUniform1i writes to the program in use, so it has to follow use().
    glUniform1i(SceneIndexLocation, scene);
    scenePasses[scene].draw(screen.width, screen.height, tOutput);
}
