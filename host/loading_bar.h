// The loading screen: a white bar on black that grows with the loading progress.
#pragma once

#include "render/shader_pass.h"

#include <cstdint>

// The bar's pass; construction only stores.
ShaderPass loadingBarPass();

// The bar grows by one step per finished piece of loading: the float nearest to 1/41 (IEEE
// division rounds to nearest), so 41 steps fill it.
constexpr float ProgressStep = 1.0f / 41.0f;

// Progress after `steps` more steps, summed in float as the show does (two steps are one doubled
// step added once). Never reset or clamped: it passes 1 during the warm-up and goes on growing.
constexpr float advanceProgress(float progress, int32_t steps) {
    return progress + static_cast<float>(steps) * ProgressStep;
}

// Draws `bar` (compiled) at progress p (0 empty; full for p above (width − 0.5) ÷ width) over the
// bound framebuffer of width × height pixels and presents it. The bar is always drawn without
// demo time, so the timeline never touches location 74 of its program.
void drawLoadingBar(const ShaderPass& bar, float progress, int32_t width, int32_t height);
