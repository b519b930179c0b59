#include "capture/show_frames.h"

#include "render/frame_pipeline.h"
#include "render/overlay_images.h"
#include "timeline/scene_schedule.h"

bool loadShow(LoadedShow& show, int32_t width, int32_t height, const IblSettings& settings,
              const std::string& cacheFolder, std::string& warning, std::string& error) {
    std::string diagnostic;
    if (!loadPipeline(width, height, diagnostic) || !show.irradiancePass.compile(diagnostic) ||
        !show.prefilterPass.compile(diagnostic)) {
        error = "building the shaders failed: " + diagnostic;
        return false;
    }
    if (!loadOrPrecomputeIbl(probes, SceneCount, show.brdf, show.irradiancePass, show.prefilterPass, settings,
                             cacheFolder, show.iblSource, warning, diagnostic)) {
        error = diagnostic.empty() ? "drawing the lighting maps was stopped" : "drawing the lighting maps failed: " + diagnostic;
        return false;
    }
    for (OverlayImage& image : overlayImages) image.upload();
    return true;
}

void releaseShow(LoadedShow& show) {
    for (OverlayImage& image : overlayImages) image.release();
    for (EnvironmentProbe& probe : probes) probe.release();
    releasePipeline();
    show.irradiancePass.release();
    show.prefilterPass.release();
    glDeleteTextures(1, &show.brdf.texture);
    show.brdf.texture = 0;
}

int32_t sceneAt(int32_t t) {
    const int32_t row = scheduleRowAt(t);
    return row < 0 ? -1 : SceneSchedule[row].scene;
}

void drawShowFrame(int32_t clock) {
    const int32_t t = clock + ClockLead;
    drawFrame(sceneAt(t), t, t);
}
