// demo-studio: plays the show while its shaders and timeline are edited (see --help).
#include "base/interrupts.h"
#include "gl/context.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "render/ibl_cache.h"
#include "studio/studio.h"
#include "files/standard_output.h"

#include <cstdio>
#include <filesystem>

// Exit codes: 2 for refused options or a refused source folder, 1 for a failure after that or help
// that could not be printed, 0 for a normal end. Options, help and the source check come before
// platform::open, so none of them needs a display.
int main(int argc, char** argv) {
    platform::attachStandardStreams();
    studio::Studio studio;
    std::string error;
    if (!studio::parseOptions(argc - 1, argv + 1, studio.options, error)) {
        platform::reportFailure("demo-studio: " + error);
        return 2;
    }
    // Reached only when the whole command line was accepted: --help followed by an unknown option
    // still ends with 2.
    if (studio.options.help) {
        return files::printToStandardOutput("demo-studio", studio::usage()) ? 0 : 1;
    }
    if (!studio::checkSourceRoot(studio.options.sourceRoot, error)) {
        platform::reportFailure("demo-studio: " + error);
        return 2;
    }
    const studio::Options& options = studio.options;
    if (!platform::open(options.width, options.height, false, error) ||
        !gl::prepareContext(&platform::getProcAddress, "the studio", error)) {
        platform::reportFailure("demo-studio: " + error);
        return 1;
    }
    // Staying full screen is no failure; the show goes on after the message.
    if (options.windowed && !platform::makeWindowed(options.width, options.height)) {
        std::fprintf(stderr, "demo-studio: the window system kept the full screen; playing there.\n");
    }
    platform::startKeyRecording();
    interrupts::catchThem();  // ended as by Escape: the display mode and the sound are given back
    platform::setWindowTitle("demo-studio");
    // The show's lighting maps come from the cache the capture program shares: minutes to draw
    // once on a software renderer, under a second to read back.
    studio.ibl = options.draftLighting ? quickIblSettings() : IblSettings{};
    studio.lightingCache = iblCacheFolder("demo");
    // The name depends on both the cache folder and the map settings, so both are set above. An
    // empty name gets the hint about XDG_CACHE_HOME; a name without a file behind it means the
    // maps will be drawn this time.
    const std::string entry = studio.show.lightingCacheEntry(studio.lightingCache, studio.ibl);
    if (entry.empty() || !std::filesystem::exists(entry)) {
        std::fprintf(stderr, "demo-studio: drawing the lighting maps%s; Escape stops.\n",
                     options.draftLighting ? "" : entry.empty() ? " at the show's sizes (minutes without a GPU; set XDG_CACHE_HOME to keep them)"
                                                                 : " at the show's sizes once (minutes without a GPU); later starts read them back");
    }
    const int64_t loading = platform::nowMilliseconds();
    if (!studio.load(error)) {
        // load also returns false when the user quits while it runs; that ends quietly with 0
        // rather than as an error.
        if (studio.quitRequested) {
            platform::close();
            return 0;
        }
        platform::reportFailure("demo-studio: " + error);
        return 1;
    }
    std::fprintf(stderr, "demo-studio: ready after %.1f s; lighting maps %s.\n",
                 static_cast<double>(platform::nowMilliseconds() - loading) / 1000.0, iblSourceText(studio.show.iblSource()));
    // Everything per frame happens inside the call; the first false ends the show.
    while (studio.frame()) {
    }
    // The studio lets go of its resources while the platform is still open.
    studio.unload();
    platform::close();
    return 0;
}
