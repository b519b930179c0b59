// STAND-IN for the render engine's program-wide objects and drawFrame, with their names and
// call forms, until the engine lands: every scene and post pass is the placeholder picture, and
// targets, probes and the BRDF table do nothing (the overlay images are the real ones). The driver is written against these
// names; replacing this header by the engine's headers is the whole change.
#pragma once

#include "render/overlay_images.h"
#include "render/shader_pass.h"

#include <cstdint>

// Answers whether long work should go on; called between pieces of it.
using KeepGoing = bool (*)();

struct RenderTarget {
    int32_t width = 0;  // pixels, as created
    int32_t height = 0;
    void create(int32_t fullWidth, int32_t fullHeight) {
        width = fullWidth;
        height = fullHeight;
    }
    void release() {}
    void destroy() {}
};

struct EnvironmentProbe {
    const char* skySource;
    constexpr explicit EnvironmentProbe(const char* sky) : skySource(sky) {}
    bool hasSky() const { return skySource != nullptr; }
    bool precompute(const ShaderPass&, const ShaderPass&, KeepGoing keepGoing) { return keepGoing(); }
    void bind() const {}
    void release() {}
};

struct BrdfLut {
    uint32_t texture = 0;
    void create() {}
};

constexpr int32_t PostPassCount = 26;
constexpr int32_t ScenePassCount = 3;

extern ShaderPass postPasses[PostPassCount];
extern ShaderPass scenePasses[ScenePassCount];
extern EnvironmentProbe probes[ScenePassCount];
extern RenderTarget renderTargets[PostPassCount];

// The filters of the lighting precompute.
const char* irradianceSource();
const char* prefilterSource();

void drawFrame(int32_t scene, int32_t t, int32_t tOutput);
