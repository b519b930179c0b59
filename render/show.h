// The show's engine as one record: the scene and post passes, their render targets, the
// environment probes with the lighting filters and the BRDF table, the built-in pictures and the
// timeline the draws evaluate. Construction only stores (the records come from the tables of
// frame_pipeline.cpp and overlay_images.h); loading, drawing and releasing are explicit calls.
//
// Loading runs its steps one by one (the demo draws its loading bar between them), or all in one
// call (capture, the studio, tests and benchmarks), which takes the lighting maps from the
// on-disk cache when it has them and stores them when it has not: one path either way.
#pragma once

#include "render/environment_probe.h"
#include "render/frame_pipeline.h"
#include "render/ibl_cache.h"
#include "render/overlay_images.h"
#include "render/pass_variants.h"
#include "render/render_target.h"
#include "render/shader_pass.h"
#include "render/show_size.h"
#include "timeline/scene_schedule.h"
#include "timeline/timeline.h"

#include <array>
#include <cstdint>
#include <string>

// What a load needs to know.
struct ShowSetup {
    int32_t width = 0;   // the full frame (pixels)
    int32_t height = 0;
    IblSettings ibl;     // sizes and sample counts of the lighting maps; its keepGoing may stop them
    uint32_t screenFramebuffer = 0;  // where the output pass draws: the platform's screen
    TargetPrecision precision = TargetPrecision::Half;  // of the render targets' texels
};

// The steps of loading, in order; each runs for index 0 … loadStepRuns(step) − 1.
enum class LoadStep : int32_t {
    ScenePasses,           // compile scene pass `index`
    PostPassesAndTargets,  // compile post pass `index` and create its render target
    Lighting,              // create the BRDF table and compile the two lighting filters
    Probes,                // draw the lighting maps of probe `index`
    Images,                // upload picture `index`
};
constexpr int32_t LoadStepCount = 5;

// The members are the engine's own: a program reads them through the accessors and changes them
// only through the operations below.
class Show {
public:
    Show();
    // The probes point into their own array.
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    static const char* loadStepName(LoadStep step);
    int32_t loadStepRuns(LoadStep step) const;
    // Runs one piece of loading. Answers false with the failing source or work described in
    // `error`; lighting work stopped by keepGoing answers true with `error` empty.
    bool runLoadStep(LoadStep step, int32_t index, const ShowSetup& setup, std::string& error);

    // Every step at once, the lighting maps from the cache in `cacheFolder` when it has them (and
    // into it when not). `warning` tells about a cache that could not be used. Answers false with
    // a sentence in `error`.
    bool load(const ShowSetup& setup, const std::string& cacheFolder, std::string& warning, std::string& error);
    // Gives the probes and the BRDF table their maps again, as after a change to a sky source; the
    // maps held before are released first. Answers as load.
    bool relight(const IblSettings& ibl, const std::string& cacheFolder, std::string& warning, std::string& error);
    // Draws copy `index` (0 … variantCount() − 1) of the passes with fixed switches once, one
    // pixel, so that its code is built before the show plays rather than at its first frame.
    int32_t variantCount() const;
    void warmVariant(int32_t index);
    void warmVariants();  // all of them
    // Drops those copies, as after a pass's program was swapped; with variantsOnDemand they are
    // made again as frames need them.
    void forgetVariants();
    // For a tool that edits the show while it plays: drops the copies and, while `onDemand`, makes
    // each one a frame needs from the program running then.
    void makeCopiesOnDemand(bool onDemand);
    // Frees every GL object the loading made.
    void release();

    // Draws one frame of `scene`: passes up to the last post pass at demo time t, the output pass
    // at tOutput (MilliBeats, or -1 for none). The output pass covers the size of render target 0
    // on the screen framebuffer. The caller presents.
    void drawFrame(Scene scene, int32_t t, int32_t tOutput);
    // One step of drawFrame: 0 binds the scene's probe (if any) and draws the scene into target 0,
    // step s up to OutputPass draws post pass s - 1 into target s, the last step the output pass.
    void drawFrameStep(Scene scene, int32_t step, int32_t t, int32_t tOutput);

    // Swaps for a tool that edits the show while it plays. The texts and the timeline must stay
    // unchanged while in use.
    // The scene or post pass that runs `source`; null when none does.
    ShaderPass* passRunning(const char* source);
    // Whether the probes draw their sky from `source`, and giving them another one.
    bool skyIs(const char* source) const;
    void useSky(const char* source);
    // Null goes back to the show's own timeline.
    void useTimeline(const timeline::Timeline* timeline);

    // What it holds, to look at (tests, benchmarks and tools that report on it).
    const std::array<ShaderPass, SceneCount>& scenePasses() const { return scenePasses_; }
    const std::array<ShaderPass, PostPassCount>& postPasses() const { return postPasses_; }
    const std::array<PassVariants, SceneCount>& sceneVariants() const { return sceneVariants_; }
    const std::array<PassVariants, PostPassCount>& postVariants() const { return postVariants_; }
    const std::array<RenderTarget, RenderTargetCount>& renderTargets() const { return renderTargets_; }
    const std::array<EnvironmentProbe, SceneCount>& probes() const { return probes_; }
    const std::array<OverlayImage, OverlayImageCount>& images() const { return images_; }
    const ShaderPass& irradiancePass() const { return irradiancePass_; }
    const ShaderPass& prefilterPass() const { return prefilterPass_; }
    const BrdfLut& brdf() const { return brdf_; }
    IblSource iblSource() const { return iblSource_; }  // where the last lighting maps came from
    const timeline::Timeline& timeline() const { return *timeline_; }
    uint32_t screenFramebuffer() const { return screenFramebuffer_; }

    // Before loading: the pass (scene, post or lighting filter) that runs `source` runs
    // `replacement` instead, which must outlive the show (a check of the programs in another form).
    // False when no pass runs `source`.
    bool replaceSource(const char* source, const char* replacement);

private:
    friend struct ShowParts;
    // Steps first … last, each run in full, with the lighting maps cached as load describes.
    bool runSteps(LoadStep first, LoadStep last, const ShowSetup& setup, const std::string& cacheFolder,
                  std::string& warning, std::string& error);
    void releaseLighting();

    std::array<ShaderPass, SceneCount> scenePasses_;
    std::array<ShaderPass, PostPassCount> postPasses_;
    // Their copies with the switches fixed, made from the show's own timeline as the passes
    // compile: one for each set of switch values the show reaches (a scene's in its own time).
    // Drawing fills in missing ones while variantsOnDemand_ is set (makeCopiesOnDemand).
    std::array<PassVariants, SceneCount> sceneVariants_;
    std::array<PassVariants, PostPassCount> postVariants_;
    bool variantsOnDemand_ = false;
    std::array<RenderTarget, RenderTargetCount> renderTargets_;
    std::array<EnvironmentProbe, SceneCount> probes_;  // by scene; the Lattice shares the Figure's maps
    std::array<OverlayImage, OverlayImageCount> images_;
    ShaderPass irradiancePass_;
    ShaderPass prefilterPass_;
    BrdfLut brdf_;
    IblSource iblSource_ = IblSource::Drawn;  // where the last lighting maps came from
    // While `load` runs its steps: the cache its lighting maps come from and go into, whether they
    // came from it, and what the steps had to say of it. The demo's step-by-step loading keeps no cache.
    bool cacheLighting_ = false;
    std::string lightingCache_;
    bool lightingFromCache_ = false;
    bool lightingStopped_ = false;  // keepGoing stopped the lighting work
    std::string lightingWarning_;
    const timeline::Timeline* timeline_;      // what draws evaluate; the show's own unless swapped
    uint32_t screenFramebuffer_ = 0;          // where the output pass draws, as the last load said
};

// The members of a Show as they are, for the benchmarks and tests that time or check one piece of
// the engine on its own (a pass compiled, a target made, a probe drawn). Programs use the Show's
// operations.
struct ShowParts {
    static std::array<ShaderPass, SceneCount>& scenePasses(Show& show) { return show.scenePasses_; }
    static std::array<ShaderPass, PostPassCount>& postPasses(Show& show) { return show.postPasses_; }
    static std::array<RenderTarget, RenderTargetCount>& renderTargets(Show& show) { return show.renderTargets_; }
    static std::array<EnvironmentProbe, SceneCount>& probes(Show& show) { return show.probes_; }
    static void setScreenFramebuffer(Show& show, uint32_t framebuffer) { show.screenFramebuffer_ = framebuffer; }
};
