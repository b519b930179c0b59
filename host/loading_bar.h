// The loading screen: a white bar on black that grows with the loading progress.
#pragma once

#include "render/shader_pass.h"

ShaderPass makeLoadingBar();

// Draws the bar at progress p (0 empty, 1 and above full) into the default framebuffer and
// presents it. The bar is always drawn without demo time.
void drawLoadingBar(const ShaderPass& bar, float progress);
