/*
 * Turns the command line into an exit code: help, a refused option, or the show with runDemo's own
 * result. Streams are attached first, because each of these paths may have something to print.
 */
#include "host/driver.h"
#include "host/input.h"
#include "host/standard_streams.h"
#include "files/standard_output.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const Help =
    "usage: demo [--help]\n"
    "\n"
    "Plays the show full-screen at 1280x720: a loading bar while the shaders, the lighting and the\n"
    "pictures are made ready, then the three scenes in time with the music, to the title card.\n"
    "Everything it shows and plays is built in; it reads no file.\n"
    "\n"
    "Keys: Escape ends the show at any moment (so do Ctrl-C, SIGTERM and SIGHUP).\n"
    "\n"
    "It needs OpenGL 4.3 and, for sound, an audio device; without one it plays in silence, on time.\n"
    "A software renderer (Mesa's llvmpipe) will do, slowly: it says so as loading starts.\n"
    "DEMO_GL_CHECK=1 in the environment reports every GL error or driver warning on stderr.\n"
    "\n"
    "  --help   this text\n";

}  // namespace

int main(int argc, char** argv) {
    platform::attachStandardStreams();
    // The show takes no options: --help says what it does, without opening a window (and before a
    // closed stdout is stood in for, so that it is told).
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return files::printToStandardOutput("demo", Help) ? 0 : 1;
    }
    reopenClosedStandardStreams();
    // Only the first argument is looked at: "demo --help x" prints the help and answers 0, while
    // "demo x --help" is refused with 2.
    if (argc > 1) {
        platform::reportFailure(std::string("demo: unknown option ") + argv[1] + "; the demo takes none but --help");
        return 2;
    }
    // Comes after the option checks, so help and a refused option leave signal handling as it was.
    input::catchInterrupts();
    return runDemo();
}
