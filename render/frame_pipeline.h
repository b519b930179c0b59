// The frame pipeline: one scene pass into render target 0, a post pass into each further render
// target, and the output pass onto the screen with sRGB encoding. The passes, their inputs and
// the targets with their attachments are static tables (frame_pipeline.cpp); every
// texture stays on a fixed unit for the whole run, so passes read through fixed sampler bindings
// and drawing a frame creates nothing. A frame still binds textures: after a draw into a render
// target, each attachment with mip levels on its own unit (to rebuild the levels, render_target.h),
// and before the scene pass the cube maps of the scene's probe, when it has one.
//
// The passes, targets and texture units are the rows of shaders/pipeline_table.h; the tables and
// counts here are derived from them.
#pragma once

#include "render/render_target.h"
#include "render/shader_pass.h"
#include "shaders/pipeline_table.h"

#include <array>
#include <cstdint>

constexpr int32_t PostPassCount = pipeline::PostPassCount;    // pass i < OutputPass draws into target i + 1
constexpr int32_t OutputPass = PostPassCount - 1;             // the last post pass, drawn onto the screen
constexpr int32_t RenderTargetCount = pipeline::TargetCount;  // target 0 receives the scene
constexpr int32_t FrameStepCount = PostPassCount + 1;         // the scene pass, then every post pass
// Pixels a frame needs on each side at least: the coarsest target or mip level must keep a pixel.
constexpr int32_t SmallestFrameSide = 1 << pipeline::coarsestShift();

// The passes and render targets as the tables give them; construction only stores.
std::array<ShaderPass, PostPassCount> postPassesOfTable();
std::array<RenderTarget, RenderTargetCount> renderTargetsOfTable();
