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

#include "render/environment_probe.h"
#include "render/render_target.h"
#include "render/shader_pass.h"
#include "shaders/pipeline_table.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int32_t PostPassCount = pipeline::PostPassCount;    // pass i < OutputPass draws into target i + 1
constexpr int32_t OutputPass = PostPassCount - 1;             // the last post pass, drawn onto the screen
constexpr int32_t RenderTargetCount = pipeline::TargetCount;  // target 0 receives the scene
constexpr int32_t SceneCount = 3;                             // 0 Figure, 1 Title card, 2 Lattice
constexpr int32_t FrameStepCount = PostPassCount + 1;         // the scene pass, then every post pass
// Pixels a frame needs on each side at least: the coarsest target or mip level must keep a pixel.
constexpr int32_t SmallestFrameSide = 1 << pipeline::coarsestShift();

// The program-wide render objects, built from the tables before any GL context exists.
extern std::array<ShaderPass, PostPassCount> postPasses;
extern ShaderPass scenePasses[SceneCount];
extern EnvironmentProbe probes[SceneCount];  // by scene; scene 2 shares the maps of scene 0
extern std::array<RenderTarget, RenderTargetCount> renderTargets;

// Draws one frame of `scene`: passes up to the last post pass at demo time t, the output pass at
// tOutput (MilliBeats, or -1 for none). The output pass covers the size of render target 0 on the
// default framebuffer. The caller presents.
void drawFrame(int32_t scene, int32_t t, int32_t tOutput);

// One step of drawFrame: 0 binds the scene's probe (if any) and draws the scene into target 0,
// step s from 1 to 25 draws post pass s - 1 into target s, step 26 the output pass.
void drawFrameStep(int32_t scene, int32_t step, int32_t t, int32_t tOutput);

// Compiles every scene and post pass and creates every render target for a full frame of
// fullWidth × fullHeight, in the loading order. Answers false with the failing source described in
// `diagnostic`. For tests and tools; the demo interleaves the same steps with its loading bar.
bool loadPipeline(int32_t fullWidth, int32_t fullHeight, std::string& diagnostic);
// Releases what loadPipeline made.
void releasePipeline();
