// The show's engine as one handle: the scene and post passes, their render targets, the
// environment probes with the lighting filters and the BRDF table, the built-in pictures and the
// timeline the draws evaluate all live inside it (render/show_parts.h, for the tests, benchmarks
// and tools that look at them); a program works through the operations below. Construction only
// stores (the records come from the tables of frame_pipeline.cpp and overlay_images.h); loading,
// drawing and releasing are explicit calls.
//
// Loading runs its steps one by one (the demo draws its loading bar between them), or all in one
// call (capture, the studio, tests and benchmarks), which takes the lighting maps from the
// on-disk cache when it has them and stores them when it has not: one path either way.
#pragma once

#include "render/ibl_settings.h"
#include "render/ibl_source.h"
#include "render/target_precision.h"
#include "timeline/scene_schedule.h"

#include <cstdint>
#include <memory>
#include <string>

namespace timeline {
struct Timeline;
}
struct ShowState;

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
    Count                  // not a step: how many there are
};
constexpr int32_t LoadStepCount = static_cast<int32_t>(LoadStep::Count);

class Show {
public:
    Show();
    ~Show();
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
    // at tOutput (MilliBeats, or -1 for none). The timeline is evaluated once for the frame (and
    // once more for the output pass when tOutput is another time); every pass sends from those
    // values what its program declares. The output pass covers the size of render target 0 on the
    // screen framebuffer. The caller presents.
    void drawFrame(Scene scene, int32_t t, int32_t tOutput);
    // One step of drawFrame, with the timeline evaluated for it alone: 0 binds the scene's probe
    // (if any) and draws the scene into target 0, step s up to the output pass draws post pass
    // s - 1 into target s, the last step the output pass.
    void drawFrameStep(Scene scene, int32_t step, int32_t t, int32_t tOutput);

    // For a tool that edits the show while it plays. The texts and the timeline must stay
    // unchanged while in use.
    // Whether a scene or post pass runs `source`.
    bool runsProgram(const char* source) const;
    // The scene or post pass that runs `source` compiles `replacement` and, once that has linked,
    // runs it instead of the program it ran, which is released; `name` names it in messages. On
    // failure nothing changes and `diagnostic` says why (also when no pass runs `source`).
    bool replaceProgram(const char* source, const char* replacement, const char* name, std::string& diagnostic);
    // Whether the probes draw their sky from `source`, and giving them another one.
    bool skyIs(const char* source) const;
    void useSky(const char* source);
    // Null goes back to the show's own timeline.
    void useTimeline(const timeline::Timeline* timeline);

    // Before loading, or with a text equal to the one it replaces: the pass (scene, post or
    // lighting filter) that runs `source` runs `replacement` instead, named `name` in messages
    // when one is given; both must outlive the show (a check of the programs in another form).
    // False when no pass runs `source`.
    bool replaceSource(const char* source, const char* replacement, const char* name = nullptr);

    IblSource iblSource() const;  // where the last lighting maps came from
    // The file in the cache folder `folder` that holds the lighting maps at `ibl` (empty when the
    // folder is), so that a program can say whether loading will draw them.
    std::string lightingCacheEntry(const std::string& folder, const IblSettings& ibl) const;
    const timeline::Timeline& timeline() const;
    uint32_t screenFramebuffer() const;  // where the output pass draws, as the last load said
    // What it holds, to look at (render/show_parts.h).
    const ShowState& state() const { return *state_; }

private:
    friend struct ShowParts;
    // Steps first … last, each run in full, with the lighting maps cached as load describes.
    bool runSteps(LoadStep first, LoadStep last, const ShowSetup& setup, const std::string& cacheFolder,
                  std::string& warning, std::string& error);
    void releaseLighting();
    void evaluateFrame(int32_t t, int32_t tOutput);
    void drawStep(Scene scene, int32_t step);  // from the values evaluateFrame left

    std::unique_ptr<ShowState> state_;
};
