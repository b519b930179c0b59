// Stands in for drawFrame(scene, t, t) of the frame pipeline until it exists: one pass drawn
// straight to the screen, tinted by scene and pulsing with the beat.
#pragma once

#include "render/shader_pass.h"

#include <cstdint>

ShaderPass makePlaceholderFrame();

// Draws the frame of `scene` at frame time t (MilliBeats) into the default framebuffer.
void drawPlaceholderFrame(const ShaderPass& pass, int32_t scene, int32_t t);
