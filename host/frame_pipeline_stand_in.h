// STAND-IN for the render engine's frame pipeline and lighting (render/frame_pipeline.h,
// render/environment_probe.h) with their names and call forms, until the engine lands: every
// scene and post pass is the placeholder picture, and targets, probes and the BRDF table draw
// nothing. Replacing this header by the engine's is the whole change.
#pragma once

#include "render/overlay_images.h"
#include "render/shader_pass.h"

#include <array>
#include <cstdint>
#include <string>

struct KeepGoing {
    bool (*function)(void* context) = nullptr;  // null: always go on
    void* context = nullptr;
    bool operator()() const { return function == nullptr || function(context); }
};

struct TiledWork {
    KeepGoing keepGoing;
};

struct IblSettings {
    TiledWork work;
};

struct RenderTarget {
    int32_t width = 0;  // pixels, as created
    int32_t height = 0;
    void create(int32_t fullWidth, int32_t fullHeight) {
        width = fullWidth;
        height = fullHeight;
    }
    void release() {}
};

struct EnvironmentProbe {
    const char* skySource;
    constexpr explicit EnvironmentProbe(const char* sky) : skySource(sky) {}
    bool hasSky() const { return skySource != nullptr; }
    bool precompute(const ShaderPass&, const ShaderPass&, std::string&, const IblSettings& settings = {}) {
        return settings.work.keepGoing();
    }
    void bind() const {}
    void release() {}
};

struct BrdfLut {
    uint32_t texture = 0;
    bool create(std::string&, const IblSettings& = {}) { return true; }
};

constexpr int32_t PostPassCount = 26;
constexpr int32_t RenderTargetCount = 26;
constexpr int32_t SceneCount = 3;

extern std::array<ShaderPass, PostPassCount> postPasses;
extern ShaderPass scenePasses[SceneCount];
extern EnvironmentProbe probes[SceneCount];
extern std::array<RenderTarget, RenderTargetCount> renderTargets;

ShaderPass makeIrradiancePass();
ShaderPass makePrefilterPass();

constexpr int32_t FrameStepCount = 27;

void drawFrame(int32_t scene, int32_t t, int32_t tOutput);
void drawFrameStep(int32_t scene, int32_t step, int32_t t, int32_t tOutput);
