// demo-studio: plays the show while its shaders and timeline are edited (see --help).
#include "gl/gl.h"
#include "gl/entry_points.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "studio/studio.h"

#include <cstdio>

int main(int argc, char** argv) {
    studio::Studio studio;
    std::string error;
    if (!studio::parseOptions(argc - 1, argv + 1, studio.options, error)) {
        std::fprintf(stderr, "demo-studio: %s\n", error.c_str());
        return 2;
    }
    if (studio.options.help) {
        std::fputs(studio::Usage, stdout);
        return 0;
    }
    const studio::Options& options = studio.options;
    if (!platform::open(options.width, options.height, false, error)) {
        platform::reportFailure("demo-studio: " + error);
        return 1;
    }
    if (std::string missing; !gl::loadEntryPoints(&platform::getProcAddress, missing)) {
        platform::reportFailure("demo-studio: the GL driver lacks " + missing + "; the studio needs OpenGL 4.3.");
        return 1;
    }
    if (options.windowed && !platform::makeWindowed(options.width, options.height)) {
        std::fprintf(stderr, "demo-studio: the window system kept the full screen; playing there.\n");
    }
    platform::startKeyRecording();
    platform::setWindowTitle("demo-studio");
    // Draft lighting: the show's sizes take minutes on a software renderer, and a restart should
    // cost seconds.
    studio.ibl.radianceSize = 256;
    studio.ibl.irradianceSize = 32;
    studio.ibl.specularSize = 256;
    studio.ibl.irradianceSamples = 256;
    studio.ibl.prefilterSamples = 256;
    studio.ibl.brdfSize = 128;
    studio.ibl.brdfSamples = 256;
    if (!studio.load(error)) {
        platform::reportFailure("demo-studio: " + error);
        return 1;
    }
    while (studio.frame()) {
    }
    studio.unload();
    platform::close();
    return 0;
}
