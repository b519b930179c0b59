// The show's GL resources loaded as one step, for the tools that draw it at any time (capture,
// the studio): the passes and render targets at a size, the lighting maps (from the on-disk cache
// when it has them) and the built-in pictures.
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
// Gives the probes and the BRDF table their maps again, as after a change to a sky source; the
// maps held before are released first. Answers as loadShow.
bool relightShow(LoadedShow& show, const IblSettings& settings, const std::string& cacheFolder,
                 std::string& warning, std::string& error);
void releaseShow(LoadedShow& show);
