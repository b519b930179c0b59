#include "render/show.h"

#include "gl/gl.h"
#include "embedded/demo_ibl_shaders.h"
#include "embedded/demo_scene_shaders.h"
#include "timeline/show_timeline.h"

#include <cstddef>

namespace {

ShaderPass scenePass(const EmbeddedFile& program) { return ShaderPass(program.text(), 0, nullptr, program.name); }

// Switch values change at key times; a hundredth of a beat finds every value held for longer.
constexpr int32_t SwitchSampleStep = 10;

// Compiles `base` and its copies for the switch values `timeline` reaches where `counts(t)`.
template <class Counts>
bool compileWithVariants(ShaderPass& base, PassVariants& variants, const timeline::Timeline& timeline, Counts counts,
                         std::string& error) {
    if (!base.compile(error)) return false;
    variants.switches = switchesOf(base.source);
    const auto keys = reachedKeys(timeline, variants.switches, 0, ShowEndTime, SwitchSampleStep, counts);
    return variants.build(base, keys, error);
}

}  // namespace

Show::Show()
#define DEMO_SCENE_PASS(scene, program, name) scenePass(scene_shaders::program),
    : scenePasses_{DEMO_SCENES(DEMO_SCENE_PASS)},
#undef DEMO_SCENE_PASS
      postPasses_(postPassesOfTable()),
      renderTargets_(renderTargetsOfTable()),
      probes_{
          EnvironmentProbe(ibl_shaders::sky.text()),
          EnvironmentProbe(nullptr),  // the title card is not lit by its surroundings
          EnvironmentProbe(ibl_shaders::sky.text(), &probes_[0]),  // the same sky, so the same maps
      },
      images_(overlayImagesOfTable()),
      irradiancePass_(makeIrradiancePass()),
      prefilterPass_(makePrefilterPass()),
      timeline_(&timeline::show) {}

const char* Show::loadStepName(LoadStep step) {
    switch (step) {
        case LoadStep::ScenePasses: return "compile scene pass";
        case LoadStep::PostPassesAndTargets: return "compile post pass and create render target";
        case LoadStep::Lighting: return "create the BRDF table and compile the filters";
        case LoadStep::Probes: return "precompute environment probe";
        case LoadStep::Images: return "upload overlay image";
    }
    return "";
}

int32_t Show::loadStepRuns(LoadStep step) const {
    switch (step) {
        case LoadStep::ScenePasses: return static_cast<int32_t>(scenePasses_.size());
        case LoadStep::PostPassesAndTargets: return static_cast<int32_t>(postPasses_.size());
        case LoadStep::Lighting: return 1;
        case LoadStep::Probes: return static_cast<int32_t>(probes_.size());
        case LoadStep::Images: return static_cast<int32_t>(images_.size());
    }
    return 0;
}

bool Show::runLoadStep(LoadStep step, int32_t index, const ShowSetup& setup, std::string& error) {
    const size_t i = static_cast<size_t>(index);
    screenFramebuffer_ = setup.screenFramebuffer;
    switch (step) {
        case LoadStep::ScenePasses:
            return compileWithVariants(scenePasses_[i], sceneVariants_[i], *timeline_,
                                       [&](int32_t t) { return indexOf(sceneAt(t)) == i; }, error);
        case LoadStep::PostPassesAndTargets:
            if (!compileWithVariants(postPasses_[i], postVariants_[i], *timeline_, [](int32_t) { return true; }, error))
                return false;
            renderTargets_[i].create(setup.width, setup.height, setup.precision);
            return true;
        case LoadStep::Lighting:
            error.clear();
            lightingStopped_ = false;
            lightingFromCache_ = cacheLighting_ && readIblCache(probes_.data(), SceneCount, brdf_, setup.ibl, lightingCache_, iblSource_);
            if (!cacheLighting_) iblSource_ = IblSource::Drawn;
            if (!lightingFromCache_ && !brdf_.create(error, setup.ibl)) {
                if (!error.empty()) return false;
                lightingStopped_ = true;
            }
            return irradiancePass_.compile(error) && prefilterPass_.compile(error);
        case LoadStep::Probes: {
            // From the cache the probes that own maps have them already; a shared sky is taken either way.
            if (probes_[i].hasSky() && !(lightingFromCache_ && probes_[i].ownsMaps)) {
                error.clear();
                if (!probes_[i].precompute(irradiancePass_, prefilterPass_, error, setup.ibl)) {
                    if (!error.empty()) return false;
                    lightingStopped_ = true;
                }
            }
            const bool last = index + 1 == loadStepRuns(LoadStep::Probes);
            if (last && cacheLighting_ && !lightingFromCache_ && !lightingStopped_)
                storeIblCache(probes_.data(), SceneCount, brdf_, setup.ibl, lightingCache_, iblSource_, lightingWarning_);
            return true;
        }
        case LoadStep::Images: images_[i].upload(); return true;
    }
    return true;
}

void Show::releaseLighting() {
    for (EnvironmentProbe& probe : probes_) probe.release();
    brdf_.release();
}

bool Show::runSteps(LoadStep first, LoadStep last, const ShowSetup& setup, const std::string& cacheFolder,
                    std::string& warning, std::string& error) {
    cacheLighting_ = true;
    lightingCache_ = cacheFolder;
    lightingWarning_.clear();
    std::string diagnostic;
    bool loaded = true;
    for (int32_t s = static_cast<int32_t>(first); s <= static_cast<int32_t>(last) && loaded; ++s) {
        const LoadStep step = static_cast<LoadStep>(s);
        for (int32_t i = 0; i < loadStepRuns(step) && loaded; ++i) {
            if (runLoadStep(step, i, setup, diagnostic)) continue;
            error = (step == LoadStep::Probes ? "drawing the lighting maps failed: " : "building the shaders failed: ") + diagnostic;
            loaded = false;
        }
        if (step == LoadStep::PostPassesAndTargets) glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
        if (loaded && lightingStopped_) {
            error = "drawing the lighting maps was stopped";
            loaded = false;
        }
    }
    cacheLighting_ = false;
    warning = lightingWarning_;
    return loaded;
}

bool Show::load(const ShowSetup& setup, const std::string& cacheFolder, std::string& warning, std::string& error) {
    return runSteps(LoadStep::ScenePasses, LoadStep::Images, setup, cacheFolder, warning, error);
}

bool Show::relight(const IblSettings& ibl, const std::string& cacheFolder, std::string& warning, std::string& error) {
    releaseLighting();
    ShowSetup setup;
    setup.ibl = ibl;
    setup.screenFramebuffer = screenFramebuffer_;
    return runSteps(LoadStep::Lighting, LoadStep::Probes, setup, cacheFolder, warning, error);
}

void Show::release() {
    for (OverlayImage& image : images_) image.release();
    releaseLighting();
    forgetVariants();
    for (ShaderPass& pass : scenePasses_) pass.release();
    for (size_t i = 0; i < PostPassCount; ++i) {
        postPasses_[i].release();
        renderTargets_[i].release();
    }
    irradiancePass_.release();
    prefilterPass_.release();
}

void Show::drawFrameStep(Scene scene, int32_t step, int32_t t, int32_t tOutput) {
    if (step == 0) {
        // Without a probe, the cube units keep the maps bound last; such a scene does not read them.
        if (probes_[indexOf(scene)].hasSky()) probes_[indexOf(scene)].bind();
        const RenderTarget& target = renderTargets_[0];
        target.bind();
        const size_t s = indexOf(scene);
        sceneVariants_[s].choose(scenePasses_[s], *timeline_, t, variantsOnDemand_).draw(target.width, target.height, t, timeline_);
        target.finishRender();
    } else if (step <= OutputPass) {
        const RenderTarget& target = renderTargets_[static_cast<size_t>(step)];
        target.bind();
        const size_t p = static_cast<size_t>(step - 1);
        postVariants_[p].choose(postPasses_[p], *timeline_, t, variantsOnDemand_).draw(target.width, target.height, t, timeline_);
        target.finishRender();
    } else {
        const RenderTarget& frame = renderTargets_[0];
        glEnable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
        glViewport(0, 0, frame.width, frame.height);
        postPasses_[OutputPass].draw(frame.width, frame.height, tOutput, timeline_);
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

int32_t Show::variantCount() const {
    size_t count = 0;
    for (const PassVariants& v : sceneVariants_) count += v.variants.size();
    for (const PassVariants& v : postVariants_) count += v.variants.size();
    return static_cast<int32_t>(count);
}

void Show::warmVariant(int32_t index) {
    size_t i = static_cast<size_t>(index);
    // Drawn as a frame draws it: into the pass's target, with the scene's maps bound.
    for (size_t s = 0; s < SceneCount; ++s) {
        if (i < sceneVariants_[s].variants.size()) {
            if (probes_[s].hasSky()) probes_[s].bind();
            renderTargets_[0].bind();
            glViewport(0, 0, 1, 1);
            sceneVariants_[s].variants[i].pass.draw(1, 1, -1);
            return;
        }
        i -= sceneVariants_[s].variants.size();
    }
    for (size_t p = 0; p < OutputPass; ++p) {
        if (i < postVariants_[p].variants.size()) {
            renderTargets_[p + 1].bind();
            glViewport(0, 0, 1, 1);
            postVariants_[p].variants[i].pass.draw(1, 1, -1);
            return;
        }
        i -= postVariants_[p].variants.size();
    }
}

void Show::warmVariants() {
    for (int32_t i = 0; i < variantCount(); ++i) warmVariant(i);
}

void Show::forgetVariants() {
    for (PassVariants& variants : sceneVariants_) variants.release();
    for (PassVariants& variants : postVariants_) variants.release();
}

void Show::makeCopiesOnDemand(bool onDemand) {
    forgetVariants();
    variantsOnDemand_ = onDemand;
}

void Show::drawFrame(Scene scene, int32_t t, int32_t tOutput) {
    for (int32_t step = 0; step < FrameStepCount; ++step) drawFrameStep(scene, step, t, tOutput);
}

ShaderPass* Show::passRunning(const char* source) {
    for (ShaderPass& pass : postPasses_)
        if (pass.source == source) return &pass;
    for (ShaderPass& pass : scenePasses_)
        if (pass.source == source) return &pass;
    return nullptr;
}

bool Show::skyIs(const char* source) const {
    for (const EnvironmentProbe& probe : probes_)
        if (probe.skySource == source) return true;
    return false;
}

void Show::useSky(const char* source) {
    for (EnvironmentProbe& probe : probes_)
        if (probe.hasSky()) probe.skySource = source;
}

void Show::useTimeline(const timeline::Timeline* use) { timeline_ = use ? use : &timeline::show; }

bool Show::replaceSource(const char* source, const char* replacement) {
    for (ShaderPass* pass : {&irradiancePass_, &prefilterPass_})
        if (pass->source == source) return (pass->source = replacement), true;
    if (ShaderPass* pass = passRunning(source)) return (pass->source = replacement), true;
    return false;
}
