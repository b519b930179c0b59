// The frame pipeline: one scene pass into render target 0, 25 post passes each into its own
// render target, and the output pass onto the screen with sRGB encoding. The passes, their
// inputs and the targets with their attachments are static tables (frame_pipeline.cpp); every
// texture stays on a fixed unit for the whole run, so passes read through fixed sampler bindings
// and drawing a frame creates nothing. A frame still binds textures: after a draw into a render
// target, each attachment with mip levels on its own unit (to rebuild the levels, render_target.h),
// and before the scene pass the cube maps of the scene's probe, when it has one.
//
// Texture units: 1 to 4 images, 20 BRDF table, 21 to 23 the cube maps of the probe bound last,
// 24 the cube map being created, 25 to 52 the render-target attachments (25 + unitIndex).
#pragma once

#include "render/render_target.h"
#include "render/shader_pass.h"

#include <array>
#include <cstdint>

constexpr int32_t PostPassCount = 26;      // pass i < 25 draws into target i + 1
constexpr int32_t OutputPass = 25;         // the last post pass, drawn onto the screen
constexpr int32_t RenderTargetCount = 26;  // target 0 receives the scene
constexpr int32_t FrameStepCount = 27;     // the scene pass, 25 post passes into targets, the output pass
// Pixels a frame needs on each side at least: the coarsest bloom target is the frame divided by
// 2^7 and must keep a pixel (frame_pipeline.cpp checks the table against it).
constexpr int32_t SmallestFrameSide = 128;

// The passes and render targets as the tables give them; construction only stores.
std::array<ShaderPass, PostPassCount> postPassesOfTable();
std::array<RenderTarget, RenderTargetCount> renderTargetsOfTable();
