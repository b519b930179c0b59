// What a Show holds, for the tests, benchmarks and tools that look at one piece of the engine (a
// pass's text, a probe's maps, a target's size) or time one on its own. Programs that play, draw or
// edit the show need render/show.h alone.
#pragma once

#include "render/environment_probe.h"
#include "render/frame_pipeline.h"
#include "render/ibl_cache.h"
#include "render/overlay_images.h"
#include "render/pass_variants.h"
#include "render/render_target.h"
#include "render/shader_pass.h"
#include "render/show.h"
#include "timeline/frame_values.h"
#include "timeline/scene_schedule.h"
#include "timeline/timeline.h"

#include <array>
#include <cstdint>
#include <string>

struct ShowState {
    ShowState();
    // The probes point into their own array.
    ShowState(const ShowState&) = delete;
    ShowState& operator=(const ShowState&) = delete;

    std::array<ShaderPass, SceneCount> scenePasses;
    std::array<ShaderPass, PostPassCount> postPasses;
    // Their copies with the switches fixed, made from the show's own timeline as the passes
    // compile: one for each set of switch values the show reaches (a scene's in its own time).
    // Drawing fills in missing ones while variantsOnDemand is set (makeCopiesOnDemand).
    std::array<PassVariants, SceneCount> sceneVariants;
    std::array<PassVariants, PostPassCount> postVariants;
    bool variantsOnDemand = false;
    std::array<RenderTarget, RenderTargetCount> renderTargets;
    std::array<EnvironmentProbe, SceneCount> probes;  // by scene; the Lattice shares the Figure's maps
    std::array<OverlayImage, OverlayImageCount> images;
    ShaderPass irradiancePass;
    ShaderPass prefilterPass;
    BrdfLut brdf;
    IblSource iblSource = IblSource::Drawn;  // where the last lighting maps came from
    // While `load` runs its steps: the cache its lighting maps come from and go into, whether they
    // came from it, and what the steps had to say of it. The demo's step-by-step loading keeps no cache.
    bool cacheLighting = false;
    std::string lightingCache;
    bool lightingFromCache = false;
    bool lightingStopped = false;  // keepGoing stopped the lighting work
    std::string lightingWarning;
    const timeline::Timeline* timeline;  // what draws evaluate; the show's own unless swapped
    uint32_t screenFramebuffer = 0;      // where the output pass draws, as the last load said
    // The timeline at the frame's time, and at the output pass's when that is another.
    timeline::FrameValues frame;
    timeline::FrameValues outputFrame;
    const timeline::FrameValues* outputValues = &frame;
};

// The members of a Show as they are, to look at.
inline const ShowState& showState(const Show& show) { return show.state(); }

// The same writable, for the benchmarks and tests that time or check one piece of the engine on
// its own (a pass compiled, a target made, a probe drawn). Programs use the Show's operations.
struct ShowParts {
    static ShowState& of(Show& show) { return *show.state_; }
};
