// The show as the capture draws it: everything loaded once, then any frame at any time.
#pragma once

#include "render/environment_probe.h"
#include "render/ibl_cache.h"

#include <cstdint>
#include <string>

struct LoadedShow {
    ShaderPass irradiancePass = makeIrradiancePass();
    ShaderPass prefilterPass = makePrefilterPass();
    BrdfLut brdf;
    IblSource iblSource = IblSource::Drawn;
};

// Compiles the passes, creates the render targets for width × height, gives the probes their
// lighting maps (from the cache in `cacheFolder` when it has them) and uploads the pictures.
// `warning` tells about a cache that could not be used. Answers false with a sentence in `error`.
bool loadShow(LoadedShow& show, int32_t width, int32_t height, const IblSettings& settings,
              const std::string& cacheFolder, std::string& warning, std::string& error);
void releaseShow(LoadedShow& show);

// The scene the demo draws at frame time t (MilliBeats), computed from the schedule as the play
// loop reaches it; -1 past the show.
int32_t sceneAt(int32_t t);

// Draws the frame the demo shows when its clock reads `clock` (MilliBeats) onto the screen.
void drawShowFrame(int32_t clock);
