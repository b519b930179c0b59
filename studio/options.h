// The studio's command line. Times (base/show_time.h) are converted to MilliBeats; every refusal
// is one sentence saying what to give.
#pragma once

#include "render/show_size.h"
#include "studio/show_schedule.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

struct Options {
    bool windowed = false;
    int32_t width = ShowWidth;  // size of the full frame; the render targets follow their size rules
    int32_t height = ShowHeight;
    int32_t start = 0;      // frame time to begin at, MilliBeats
    int32_t lead = DemoLead;  // MilliBeats the frame time runs ahead of the heard music
    bool loop = false;      // play loopFrom … loopTo over and over
    int32_t loopFrom = 0;   // MilliBeats
    int32_t loopTo = 0;     // MilliBeats, after loopFrom
    bool mute = false;      // no audio device: the clock follows the system clock
    bool draftLighting = false;  // small lighting maps, drawn in seconds: for work on the sky
    bool help = false;
    std::string sourceRoot; // tree holding shaders/ and content/timeline/; empty: the built one
    std::vector<std::string> tracks;  // the track view's first parameters; empty: the first group
};

std::string usage();  // from the table the options are read by

// Reads the arguments after the program name. Answers false with one sentence in `error`.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// Whether `root` (a --source or DEMO_STUDIO_SOURCE) is a tree the studio can watch: a folder
// holding shaders/ or content/timeline/ (what it lacks of them the built tree gives). Answers
// false with one sentence in `error` for one that does not exist, is not a folder or holds
// neither. The empty root (the built tree) is always fine.
bool checkSourceRoot(const std::string& root, std::string& error);

// A time (base/show_time.h) → MilliBeats, saturating.
bool parseTime(std::string_view text, int32_t& milliBeats);

}  // namespace studio
