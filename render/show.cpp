/*
 * Loads the show and draws its frames, with the passes, targets, probes and images held in one
 * ShowState. Loading is a series of steps, each split into runs, which a caller can take singly
 * through runLoadStep or together through load. A frame first evaluates the timeline into that
 * state, then draws the scene into target 0, the post passes into the targets after it, and last
 * the output pass to the screen framebuffer. Programs, skies and the timeline can be swapped
 * afterwards.
 */
#include "render/show.h"

#include "render/show_parts.h"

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
    // The plain program comes first: if it fails, no copy is compiled, and it is what choose falls
    // back to.
    if (!base.compile(error)) return false;
    variants.switches = switchesOf(base.source);
    const auto keys = reachedKeys(timeline, variants.switches, 0, ShowEndTime, SwitchSampleStep, counts);
    return variants.build(base, keys, error);
}

}  // namespace

// The scene passes, their copies and the probes share the index indexOf(scene), so the probe list
// has to follow the scenes' order. The timeline is the built-in show until useTimeline sets
// another.
ShowState::ShowState()
#define DEMO_SCENE_PASS(scene, program, name) scenePass(scene_shaders::program),
    : scenePasses{DEMO_SCENES(DEMO_SCENE_PASS)},
#undef DEMO_SCENE_PASS
      postPasses(postPassesOfTable()),
      renderTargets(renderTargetsOfTable()),
      probes{
          EnvironmentProbe(ibl_shaders::sky.text()),
          EnvironmentProbe(nullptr),  // the title card is not lit by its surroundings
          EnvironmentProbe(ibl_shaders::sky.text()),
      },
      images(overlayImagesOfTable()),
      irradiancePass(makeIrradiancePass()),
      prefilterPass(makePrefilterPass()),
      timeline(&timeline::show) {
    // The Lattice's sky is the Figure's, so are its maps. Stored here: the array cannot point
    // into itself before it exists.
    probes[indexOf(Scene::Lattice)] = EnvironmentProbe(ibl_shaders::sky.text(), &probes[indexOf(Scene::Figure)]);
}

Show::Show() : state_(std::make_unique<ShowState>()) {}
// Passes and targets have no destructor that frees GL objects, so release has to run first, while
// the context is current.
Show::~Show() = default;

const char* Show::loadStepName(LoadStep step) {
    switch (step) {
        case LoadStep::ScenePasses: return "compile scene pass";
        case LoadStep::PostPassesAndTargets: return "compile post pass and create render target";
        case LoadStep::Lighting: return "create the BRDF table and compile the filters";
        case LoadStep::Probes: return "precompute environment probe";
        case LoadStep::Images: return "upload overlay image";
        case LoadStep::Count: break;
    }
    return "";
}

int32_t Show::loadStepRuns(LoadStep step) const {
    switch (step) {
        case LoadStep::ScenePasses: return static_cast<int32_t>(state_->scenePasses.size());
        case LoadStep::PostPassesAndTargets: return static_cast<int32_t>(state_->postPasses.size());
        case LoadStep::Lighting: return 1;
        case LoadStep::Probes: return static_cast<int32_t>(state_->probes.size());
        case LoadStep::Images: return static_cast<int32_t>(state_->images.size());
        case LoadStep::Count: break;
    }
    return 0;
}

bool Show::runLoadStep(LoadStep step, int32_t index, const ShowSetup& setup, std::string& error) {
    const size_t i = static_cast<size_t>(index);
    // Stored on every step because drawStep and relight use it later without being given a setup.
    state_->screenFramebuffer = setup.screenFramebuffer;
    switch (step) {
        case LoadStep::ScenePasses:
            // Only times at which this scene is on count, so values reached during other scenes
            // cost no copies here. Post passes sample the whole show instead.
            return compileWithVariants(state_->scenePasses[i], state_->sceneVariants[i], *state_->timeline,
                                       [&](int32_t t) { return indexOf(sceneAt(t)) == i; }, error);
        case LoadStep::PostPassesAndTargets:
            if (!compileWithVariants(state_->postPasses[i], state_->postVariants[i], *state_->timeline, [](int32_t) { return true; }, error))
                return false;
            // The shared index is only for loading: while drawing, post pass i writes target i +
            // 1, and the output pass writes the screen.
            state_->renderTargets[i].create(setup.width, setup.height, setup.precision);
            return true;
        case LoadStep::Lighting:
            error.clear();
            state_->lightingStopped = false;
            // Without cacheLighting the cache is not read and the maps get drawn. After a hit, the
            // BRDF table below is not created again.
            state_->lightingFromCache = state_->cacheLighting && readIblCache(state_->probes.data(), SceneCount, state_->brdf, setup.ibl, state_->lightingCache, state_->iblSource);
            if (!state_->cacheLighting) state_->iblSource = IblSource::Drawn;
            if (!state_->lightingFromCache && !state_->brdf.create(error, setup.ibl)) {
                // A false with an empty error means the work was stopped, not that it failed. The
                // flag then keeps unfinished maps out of the cache.
                if (!error.empty()) return false;
                state_->lightingStopped = true;
            }
            // Needed even after a cache hit, because a probe with a sky that does not own its maps
            // still goes through precompute with these two passes.
            return state_->irradiancePass.compile(error) && state_->prefilterPass.compile(error);
        case LoadStep::Probes: {
            // From the cache the probes that own maps have them already; a shared sky is taken either way.
            if (state_->probes[i].hasSky() && !(state_->lightingFromCache && state_->probes[i].ownsMaps)) {
                error.clear();
                if (!state_->probes[i].precompute(state_->irradiancePass, state_->prefilterPass, error, setup.ibl)) {
                    if (!error.empty()) return false;
                    state_->lightingStopped = true;
                }
            }
            // The cache entry covers the probes together, so it is written once, after the last of
            // them, and only when the maps were drawn to the end.
            const bool last = index + 1 == loadStepRuns(LoadStep::Probes);
            if (last && state_->cacheLighting && !state_->lightingFromCache && !state_->lightingStopped)
                storeIblCache(state_->probes.data(), SceneCount, state_->brdf, setup.ibl, state_->lightingCache, state_->iblSource, state_->lightingWarning);
            return true;
        }
        case LoadStep::Images: state_->images[i].upload(); return true;
        case LoadStep::Count: break;
    }
    return true;
}

void Show::releaseLighting() {
    for (EnvironmentProbe& probe : state_->probes) probe.release();
    state_->brdf.release();
}

bool Show::runSteps(LoadStep first, LoadStep last, const ShowSetup& setup, const std::string& cacheFolder,
                    std::string& warning, std::string& error) {
    // Set only for the length of this call; runLoadStep called directly leaves the lighting cache
    // alone.
    state_->cacheLighting = true;
    state_->lightingCache = cacheFolder;
    state_->lightingWarning.clear();
    std::string diagnostic;
    bool loaded = true;
    for (int32_t s = static_cast<int32_t>(first); s <= static_cast<int32_t>(last) && loaded; ++s) {
        const LoadStep step = static_cast<LoadStep>(s);
        for (int32_t i = 0; i < loadStepRuns(step) && loaded; ++i) {
            if (runLoadStep(step, i, setup, diagnostic)) continue;
            error = (step == LoadStep::Probes ? "drawing the lighting maps failed: " : "building the shaders failed: ") + diagnostic;
            loaded = false;
        }
        // Creating a target leaves its framebuffer bound, so the screen's is put back.
        if (step == LoadStep::PostPassesAndTargets) glBindFramebuffer(GL_FRAMEBUFFER, state_->screenFramebuffer);
        if (loaded && state_->lightingStopped) {
            error = "drawing the lighting maps was stopped";
            loaded = false;
        }
    }
    state_->cacheLighting = false;
    warning = state_->lightingWarning;
    return loaded;
}

bool Show::load(const ShowSetup& setup, const std::string& cacheFolder, std::string& warning, std::string& error) {
    return runSteps(LoadStep::ScenePasses, LoadStep::Images, setup, cacheFolder, warning, error);
}

bool Show::relight(const IblSettings& ibl, const std::string& cacheFolder, std::string& warning, std::string& error) {
    releaseLighting();
    ShowSetup setup;
    setup.ibl = ibl;
    // runLoadStep stores this value again, so leaving it out would lose the real framebuffer.
    // Width, height and precision can stay unset, as the two lighting steps do not read them.
    setup.screenFramebuffer = state_->screenFramebuffer;
    return runSteps(LoadStep::Lighting, LoadStep::Probes, setup, cacheFolder, warning, error);
}

void Show::release() {
    for (OverlayImage& image : state_->images) image.release();
    releaseLighting();
    forgetVariants();
    for (ShaderPass& pass : state_->scenePasses) pass.release();
    for (size_t i = 0; i < PostPassCount; ++i) {
        state_->postPasses[i].release();
        state_->renderTargets[i].release();
    }
    state_->irradiancePass.release();
    state_->prefilterPass.release();
}

void Show::drawFrameStep(Scene scene, int32_t step, int32_t t, int32_t tOutput) {
    // Evaluated again on each call, so the steps of one frame can be spread over several calls.
    // They still have to run in order, since later passes read earlier targets.
    evaluateFrame(t, tOutput);
    drawStep(scene, step);
}

void Show::drawFrame(Scene scene, int32_t t, int32_t tOutput) {
    evaluateFrame(t, tOutput);
    for (int32_t step = 0; step < FrameStepCount; ++step) drawStep(scene, step);
}

void Show::evaluateFrame(int32_t t, int32_t tOutput) {
    timeline::evaluateFrame(*state_->timeline, t, state_->frame);
    // The output pass draws at the frame's own time but while the program warms up.
    state_->outputValues = &state_->frame;
    // When the times match, one evaluation serves the whole frame; otherwise only the output pass
    // gets the values of tOutput.
    if (tOutput == t) return;
    timeline::evaluateFrame(*state_->timeline, tOutput, state_->outputFrame);
    state_->outputValues = &state_->outputFrame;
}

// Step 0 is the scene, step 1 runs post pass 0 into target 1, and so on up to step OutputPass; the
// step after that is the output pass.
void Show::drawStep(Scene scene, int32_t step) {
    ShowState& s = *state_;
    const int32_t t = s.frame.t;
    if (step == 0) {
        const size_t i = indexOf(scene);
        // Without a probe, the cube units keep the maps bound last; such a scene does not read them.
        if (s.probes[i].hasSky()) s.probes[i].bind();
        const RenderTarget& target = s.renderTargets[0];
        target.bind();
        s.sceneVariants[i].choose(s.scenePasses[i], s.frame, s.variantsOnDemand).draw(target.width, target.height, t, &s.frame);
        target.finishRender();
    } else if (step <= OutputPass) {
        const RenderTarget& target = s.renderTargets[static_cast<size_t>(step)];
        target.bind();
        const size_t p = static_cast<size_t>(step - 1);
        s.postVariants[p].choose(s.postPasses[p], s.frame, s.variantsOnDemand).draw(target.width, target.height, t, &s.frame);
        target.finishRender();
    } else {
        const RenderTarget& frame = s.renderTargets[0];
        const timeline::FrameValues& output = *s.outputValues;
        // With this on, GL encodes linear colour to sRGB if the framebuffer has an sRGB format. It
        // goes off again so that the off-screen passes are not affected.
        glEnable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_FRAMEBUFFER, s.screenFramebuffer);
        glViewport(0, 0, frame.width, frame.height);
        s.postPasses[OutputPass].draw(frame.width, frame.height, output.t, &output);
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

int32_t Show::variantCount() const {
    size_t count = 0;
    for (const PassVariants& v : state_->sceneVariants) count += v.variants.size();
    for (const PassVariants& v : state_->postVariants) count += v.variants.size();
    return static_cast<int32_t>(count);
}

// The index runs through the scene copies first, then the post copies. Each list that does not
// hold it takes its own length off: with lists of 3 and 5 copies, index 4 is copy 1 of the second.
void Show::warmVariant(int32_t index) {
    size_t i = static_cast<size_t>(index);
    // Drawn as a frame draws it: into the pass's target, with the scene's maps bound.
    for (size_t s = 0; s < SceneCount; ++s) {
        if (i < state_->sceneVariants[s].variants.size()) {
            if (state_->probes[s].hasSky()) state_->probes[s].bind();
            state_->renderTargets[0].bind();
            glViewport(0, 0, 1, 1);
            // A time of -1 sends neither time nor parameters. The clear inside draw ignores the
            // 1×1 viewport and wipes the whole target, so do not warm copies between the steps of
            // a frame.
            state_->sceneVariants[s].variants[i].pass.draw(1, 1, -1);
            return;
        }
        i -= state_->sceneVariants[s].variants.size();
    }
    for (size_t p = 0; p < OutputPass; ++p) {
        if (i < state_->postVariants[p].variants.size()) {
            state_->renderTargets[p + 1].bind();
            glViewport(0, 0, 1, 1);
            state_->postVariants[p].variants[i].pass.draw(1, 1, -1);
            return;
        }
        i -= state_->postVariants[p].variants.size();
    }
}

void Show::warmVariants() {
    for (int32_t i = 0; i < variantCount(); ++i) warmVariant(i);
}

void Show::forgetVariants() {
    for (PassVariants& variants : state_->sceneVariants) variants.release();
    for (PassVariants& variants : state_->postVariants) variants.release();
}

void Show::makeCopiesOnDemand(bool onDemand) {
    // Runs for either value: turning it off does not bring back the copies built at load, and the
    // passes then draw with their plain programs.
    forgetVariants();
    state_->variantsOnDemand = onDemand;
}

namespace {

// The scene or post pass of `state` that runs `source`; null when none does.
ShaderPass* passRunning(ShowState& state, const char* source) {
    // Compares addresses, so equal text stored elsewhere does not match. The first hit wins, post
    // passes before scenes.
    for (ShaderPass& pass : state.postPasses)
        if (pass.source == source) return &pass;
    for (ShaderPass& pass : state.scenePasses)
        if (pass.source == source) return &pass;
    return nullptr;
}

}  // namespace

bool Show::runsProgram(const char* source) const { return passRunning(*state_, source) != nullptr; }

bool Show::replaceProgram(const char* source, const char* replacement, const char* name, std::string& diagnostic) {
    ShaderPass* pass = passRunning(*state_, source);
    if (!pass) {
        diagnostic = std::string("no pass of the show runs the program that '") + name + "' replaces";
        return false;
    }
    ShaderPass trial = *pass;
    trial.source = replacement;
    trial.name = name;
    // compile starts with release, which would otherwise delete the program the running pass still
    // uses.
    trial.program = 0;
    if (!trial.compile(diagnostic)) return false;  // compile leaves nothing behind on failure
    // The old program goes only now that the trial has compiled, and the copy below hands the new
    // GL name to the pass. Only pointers to the text and name are stored, so both must outlive
    // their use here. choose drops the old copies once it sees the new text.
    pass->release();
    *pass = trial;
    return true;
}

bool Show::skyIs(const char* source) const {
    for (const EnvironmentProbe& probe : state_->probes)
        if (probe.skySource == source) return true;
    return false;
}

void Show::useSky(const char* source) {
    // Probes without a sky keep none. Only the pointer changes here; relight is what makes the
    // maps anew.
    for (EnvironmentProbe& probe : state_->probes)
        if (probe.hasSky()) probe.skySource = source;
}

// Null returns to the built-in show. Copies already built stay, and choose still picks among them
// by switch values.
void Show::useTimeline(const timeline::Timeline* use) { state_->timeline = use ? use : &timeline::show; }

bool Show::replaceSource(const char* source, const char* replacement, const char* name) {
    ShaderPass* pass = passRunning(*state_, source);
    for (ShaderPass* filter : {&state_->irradiancePass, &state_->prefilterPass})
        if (!pass && filter->source == source) pass = filter;
    if (!pass) return false;
    // Nothing is compiled here, unlike in replaceProgram: the new text takes effect at the next
    // compile, which for the two filters is the Lighting step.
    pass->source = replacement;
    if (name) pass->name = name;
    return true;
}

IblSource Show::iblSource() const { return state_->iblSource; }
std::string Show::lightingCacheEntry(const std::string& folder, const IblSettings& ibl) const {
    return iblCacheEntry(folder, state_->probes.data(), SceneCount, ibl);
}
const timeline::Timeline& Show::timeline() const { return *state_->timeline; }
uint32_t Show::screenFramebuffer() const { return state_->screenFramebuffer; }
