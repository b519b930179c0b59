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
    : scenePasses{DEMO_SCENES(DEMO_SCENE_PASS)},
#undef DEMO_SCENE_PASS
      postPasses(postPassesOfTable()),
      renderTargets(renderTargetsOfTable()),
      probes{
          EnvironmentProbe(ibl_shaders::sky.text()),
          EnvironmentProbe(nullptr),  // the title card is not lit by its surroundings
          EnvironmentProbe(ibl_shaders::sky.text(), &probes[0]),  // the same sky, so the same maps
      },
      images(overlayImagesOfTable()),
      irradiancePass(makeIrradiancePass()),
      prefilterPass(makePrefilterPass()),
      timeline(&timeline::show) {}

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
        case LoadStep::ScenePasses: return static_cast<int32_t>(scenePasses.size());
        case LoadStep::PostPassesAndTargets: return static_cast<int32_t>(postPasses.size());
        case LoadStep::Lighting: return 1;
        case LoadStep::Probes: return static_cast<int32_t>(probes.size());
        case LoadStep::Images: return static_cast<int32_t>(images.size());
    }
    return 0;
}

bool Show::runLoadStep(LoadStep step, int32_t index, const ShowSetup& setup, std::string& error) {
    const size_t i = static_cast<size_t>(index);
    screenFramebuffer = setup.screenFramebuffer;
    switch (step) {
        case LoadStep::ScenePasses:
            return compileWithVariants(scenePasses[i], sceneVariants[i], *timeline,
                                       [&](int32_t t) { return indexOf(sceneAt(t)) == i; }, error);
        case LoadStep::PostPassesAndTargets:
            if (!compileWithVariants(postPasses[i], postVariants[i], *timeline, [](int32_t) { return true; }, error))
                return false;
            renderTargets[i].create(setup.width, setup.height, setup.precision);
            return true;
        case LoadStep::Lighting:
            error.clear();
            lightingStopped = false;
            lightingFromCache = cacheLighting && readIblCache(probes.data(), SceneCount, brdf, setup.ibl, lightingCache, iblSource);
            if (!cacheLighting) iblSource = IblSource::Drawn;
            if (!lightingFromCache && !brdf.create(error, setup.ibl)) {
                if (!error.empty()) return false;
                lightingStopped = true;
            }
            return irradiancePass.compile(error) && prefilterPass.compile(error);
        case LoadStep::Probes: {
            // From the cache the probes that own maps have them already; a shared sky is taken either way.
            if (probes[i].hasSky() && !(lightingFromCache && probes[i].ownsMaps)) {
                error.clear();
                if (!probes[i].precompute(irradiancePass, prefilterPass, error, setup.ibl)) {
                    if (!error.empty()) return false;
                    lightingStopped = true;
                }
            }
            const bool last = index + 1 == loadStepRuns(LoadStep::Probes);
            if (last && cacheLighting && !lightingFromCache && !lightingStopped)
                storeIblCache(probes.data(), SceneCount, brdf, setup.ibl, lightingCache, iblSource, lightingWarning);
            return true;
        }
        case LoadStep::Images: images[i].upload(); return true;
    }
    return true;
}

namespace {

bool light(Show& show, const IblSettings& ibl, const std::string& cacheFolder, std::string& warning,
           std::string& error) {
    std::string diagnostic;
    if (!loadOrPrecomputeIbl(show.probes.data(), SceneCount, show.brdf, show.irradiancePass, show.prefilterPass, ibl,
                             cacheFolder, show.iblSource, warning, diagnostic)) {
        error = diagnostic.empty() ? "drawing the lighting maps was stopped" : "drawing the lighting maps failed: " + diagnostic;
        return false;
    }
    return true;
}

void releaseLighting(Show& show) {
    for (EnvironmentProbe& probe : show.probes) probe.release();
    show.brdf.release();
}

}  // namespace

bool Show::load(const ShowSetup& setup, const std::string& cacheFolder, std::string& warning, std::string& error) {
    cacheLighting = true;
    lightingCache = cacheFolder;
    lightingWarning.clear();
    std::string diagnostic;
    bool loaded = true;
    for (int32_t s = 0; s < LoadStepCount && loaded; ++s) {
        const LoadStep step = static_cast<LoadStep>(s);
        for (int32_t i = 0; i < loadStepRuns(step) && loaded; ++i) {
            if (runLoadStep(step, i, setup, diagnostic)) continue;
            const bool lighting = step == LoadStep::Lighting || step == LoadStep::Probes;
            error = (lighting && step == LoadStep::Probes ? "drawing the lighting maps failed: " : "building the shaders failed: ") +
                    diagnostic;
            loaded = false;
        }
        if (step == LoadStep::PostPassesAndTargets) glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
        if (loaded && lightingStopped) {
            error = "drawing the lighting maps was stopped";
            loaded = false;
        }
    }
    cacheLighting = false;
    warning = lightingWarning;
    return loaded;
}

bool Show::relight(const IblSettings& ibl, const std::string& cacheFolder, std::string& warning, std::string& error) {
    releaseLighting(*this);
    return light(*this, ibl, cacheFolder, warning, error);
}

void Show::release() {
    for (OverlayImage& image : images) image.release();
    releaseLighting(*this);
    forgetVariants();
    for (ShaderPass& pass : scenePasses) pass.release();
    for (size_t i = 0; i < PostPassCount; ++i) {
        postPasses[i].release();
        renderTargets[i].release();
    }
    irradiancePass.release();
    prefilterPass.release();
}

void Show::drawFrameStep(Scene scene, int32_t step, int32_t t, int32_t tOutput) {
    if (step == 0) {
        // Without a probe, the cube units keep the maps bound last; such a scene does not read them.
        if (probes[indexOf(scene)].hasSky()) probes[indexOf(scene)].bind();
        const RenderTarget& target = renderTargets[0];
        target.bind();
        const size_t s = indexOf(scene);
        sceneVariants[s].choose(scenePasses[s], *timeline, t, variantsOnDemand).draw(target.width, target.height, t, timeline);
        target.finishRender();
    } else if (step <= OutputPass) {
        const RenderTarget& target = renderTargets[static_cast<size_t>(step)];
        target.bind();
        const size_t p = static_cast<size_t>(step - 1);
        postVariants[p].choose(postPasses[p], *timeline, t, variantsOnDemand).draw(target.width, target.height, t, timeline);
        target.finishRender();
    } else {
        const RenderTarget& frame = renderTargets[0];
        glEnable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
        glViewport(0, 0, frame.width, frame.height);
        postPasses[OutputPass].draw(frame.width, frame.height, tOutput, timeline);
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

int32_t Show::variantCount() const {
    size_t count = 0;
    for (const PassVariants& v : sceneVariants) count += v.variants.size();
    for (const PassVariants& v : postVariants) count += v.variants.size();
    return static_cast<int32_t>(count);
}

void Show::warmVariant(int32_t index) {
    size_t i = static_cast<size_t>(index);
    // Drawn as a frame draws it: into the pass's target, with the scene's maps bound.
    for (size_t s = 0; s < SceneCount; ++s) {
        if (i < sceneVariants[s].variants.size()) {
            if (probes[s].hasSky()) probes[s].bind();
            renderTargets[0].bind();
            glViewport(0, 0, 1, 1);
            sceneVariants[s].variants[i].pass.draw(1, 1, -1);
            return;
        }
        i -= sceneVariants[s].variants.size();
    }
    for (size_t p = 0; p < OutputPass; ++p) {
        if (i < postVariants[p].variants.size()) {
            renderTargets[p + 1].bind();
            glViewport(0, 0, 1, 1);
            postVariants[p].variants[i].pass.draw(1, 1, -1);
            return;
        }
        i -= postVariants[p].variants.size();
    }
}

void Show::warmVariants() {
    for (int32_t i = 0; i < variantCount(); ++i) warmVariant(i);
}

void Show::forgetVariants() {
    for (PassVariants& variants : sceneVariants) variants.release();
    for (PassVariants& variants : postVariants) variants.release();
}

void Show::makeCopiesOnDemand(bool onDemand) {
    forgetVariants();
    variantsOnDemand = onDemand;
}

void Show::drawFrame(Scene scene, int32_t t, int32_t tOutput) {
    for (int32_t step = 0; step < FrameStepCount; ++step) drawFrameStep(scene, step, t, tOutput);
}

ShaderPass* Show::passRunning(const char* source) {
    for (ShaderPass& pass : postPasses)
        if (pass.source == source) return &pass;
    for (ShaderPass& pass : scenePasses)
        if (pass.source == source) return &pass;
    return nullptr;
}

bool Show::skyIs(const char* source) const {
    for (const EnvironmentProbe& probe : probes)
        if (probe.skySource == source) return true;
    return false;
}

void Show::useSky(const char* source) {
    for (EnvironmentProbe& probe : probes)
        if (probe.hasSky()) probe.skySource = source;
}

void Show::useTimeline(const timeline::Timeline* timeline_) { timeline = timeline_ ? timeline_ : &timeline::show; }
