/*
 * Brings up and tears down the GL resources a show needs before it can be drawn. Loading runs in a
 * fixed order: pipeline and filter passes, then lighting maps, then overlay images, stopping at
 * the first step that fails. The probes and overlay images are shared globals, not part of
 * LoadedShow.
 */
#include "render/show_loading.h"

#include "render/frame_pipeline.h"
#include "render/overlay_images.h"

namespace {

bool light(LoadedShow& show, const IblSettings& settings, const std::string& cacheFolder, std::string& warning,
           std::string& error) {
    std::string diagnostic;
    if (!loadOrPrecomputeIbl(probes, SceneCount, show.brdf, show.irradiancePass, show.prefilterPass, settings,
                             cacheFolder, show.iblSource, warning, diagnostic)) {
        // An empty diagnostic is how a stopped run is told apart from a failed one.
        error = diagnostic.empty() ? "drawing the lighting maps was stopped" : "drawing the lighting maps failed: " + diagnostic;
        return false;
    }
    return true;
}

// Leaves the two filter passes compiled, because relightShow draws with them again straight
// afterwards.
void releaseLighting(LoadedShow& show) {
    for (EnvironmentProbe& probe : probes) probe.release();
    show.brdf.release();
}

}  // namespace

bool loadShow(LoadedShow& show, int32_t width, int32_t height, const IblSettings& settings,
              const std::string& cacheFolder, std::string& warning, std::string& error) {
    std::string diagnostic;
    // The || chain stops at the first failure, so the diagnostic comes from that step.
    if (!loadPipeline(width, height, diagnostic) || !show.irradiancePass.compile(diagnostic) ||
        !show.prefilterPass.compile(diagnostic)) {
        error = "building the shaders failed: " + diagnostic;
        return false;
    }
    if (!light(show, settings, cacheFolder, warning, error)) return false;
    for (OverlayImage& image : overlayImages) image.upload();
    return true;
}

bool relightShow(LoadedShow& show, const IblSettings& settings, const std::string& cacheFolder,
                 std::string& warning, std::string& error) {
    releaseLighting(show);
    return light(show, settings, cacheFolder, warning, error);
}

void releaseShow(LoadedShow& show) {
    for (OverlayImage& image : overlayImages) image.release();
    releaseLighting(show);
    releasePipeline();
    show.irradiancePass.release();
    show.prefilterPass.release();
}
