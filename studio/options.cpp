/*
 * Reads the command line into Options and explains it. parseOptions looks each argument up in one
 * table, which also yields the help text and the number of values to expect, then a branch per
 * option converts and stores them. It does not look at the source folder itself: checkSourceRoot
 * does that as a separate step, whether the folder came from the environment or from --source.
 * Refusals come back as false with a sentence in error.
 */
#include "studio/options.h"

#include "audio/clock.h"
#include "base/option_table.h"
#include "base/picture_size.h"
#include "base/show_time.h"
#include "render/frame_pipeline.h"
#include "studio/show_schedule.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace studio {


namespace {

// For times that must lie within the show. ShowEnd itself is accepted, and a time past it has
// already been written to milliBeats when the call answers false.
bool showTime(std::string_view option, std::string_view text, int32_t& milliBeats, std::string& error) {
    if (!parseTime(text, milliBeats)) {
        error = base::notATime(option, text) + ".";
        return false;
    }
    if (milliBeats > ShowEnd) {
        error = std::string(option) + " " + std::string(text) + " lies past the end of the show at " +
                base::beatsText(ShowEnd) + "; give an earlier time.";
        return false;
    }
    return true;
}

}  // namespace

// On false milliBeats keeps its old value. Beats convert directly, 65.5b to 65500; the tempo is
// needed for times given in seconds.
bool parseTime(std::string_view text, int32_t& milliBeats) {
    base::ShowTime time;
    if (!base::parseShowTime(text, time)) return false;
    milliBeats = time.milliBeats(audio::BeatsPerMinute);
    return true;
}

bool checkSourceRoot(const std::string& root, std::string& error) {
    if (root.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::file_status status = fs::status(root, failure);
    // Tested before failure, because a missing path may set the error code as well and should get
    // its own sentence.
    if (status.type() == fs::file_type::not_found) {
        error = "the source " + root + " does not exist; name the checkout to watch (the folder holding shaders/ and content/).";
        return false;
    }
    // Two cases share this sentence: a status that could not be read, with the system's reason in
    // brackets, and something that exists but is no folder, without one.
    if (failure || status.type() != fs::file_type::directory) {
        error = "the source " + root + " is not a folder" + (failure ? " (" + failure.message() + ")" : std::string()) +
                "; name the checkout to watch (the folder holding shaders/ and content/).";
        return false;
    }
    // With the error code passed, is_directory answers false for a missing path instead of
    // throwing. One of the two folders is enough.
    const bool shaders = fs::is_directory(fs::path(root) / "shaders", failure);
    const bool timeline = fs::is_directory(fs::path(root) / "content" / "timeline", failure);
    if (!shaders && !timeline) {
        error = "the source " + root + " holds neither shaders/ nor content/timeline/; name the checkout to watch.";
        return false;
    }
    return true;
}

// The columns are the option, the names of its values, how many values follow and the help text.
// The count has to match what the option's branch in parseOptions consumes. A new row needs a
// branch there too, or the option is accepted without effect and its value is then read as the
// next option.
const base::OptionRow OptionTable[] = {
    {"--windowed", nullptr, 0, "a window instead of the full screen"},
    {"--size", "WxH", 1, "size of the picture (128x128 to 8192x8192), e.g. --size 640x360"},
    {"--start", "TIME", 1, "begin at TIME: beats as 70b or 65.5b, seconds as 42s or 42.5s, or\nMilliBeats as 70000"},
    {"--loop", "FROM TO", 2, "play FROM to TO over and over"},
    {"--lead", "TIME", 1,
     "run the pictures TIME ahead of the sound (default 0.25b, the demo's lead,\n"
     "which makes up for a display's delay); --lead 0 shows what a capture shows"},
    {"--mute", nullptr, 0, "no sound; the show is timed by the system clock"},
    {"--draft-lighting", nullptr, 0,
     "small lighting maps, drawn in seconds instead of the show's, which take\n"
     "minutes once and then come from the cache the capture program shares"},
    {"--source", "DIR", 1, "watch DIR/shaders and DIR/content/timeline instead of the built tree\n(also DEMO_STUDIO_SOURCE)"},
    {"--tracks", "A,B,...", 1, "the parameters the track view (T) shows first, by name, e.g.\n"
                                "--tracks camera_exposure_qx_float,post_strobo"},
    {"--help", nullptr, 0, "this text"},
};

// The options come from the table, but the keys are written out here by hand, so a changed key
// must be changed here as well.
std::string usage() {
    return "usage: demo-studio [options]\n"
           "\n"
           "Plays the show while its shaders and timeline are edited: saved changes under shaders/ and\n"
           "content/timeline/ are recompiled and shown at once (a changed sky redraws the lighting maps);\n"
           "an error keeps the last good version.\n"
           "\n" +
           base::optionsHelp(OptionTable) +
           "\n"
           "keys: Space pause/play, Left/Right one beat (with Shift one bar), Page Up/Down sixteen beats,\n"
           "      Home the start, L loop the current bar (again: stop looping), H heads-up line, Escape quit\n"
           "      T the track view, C its curve view (the view's keys: see the README)\n";
}

bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    // Starting from defaults drops whatever the caller's Options held. The environment is read
    // before the arguments so that --source overrides it; an empty variable counts as unset, while
    // an empty --source is refused below.
    options = Options{};
    if (const char* root = std::getenv("DEMO_STUDIO_SOURCE"); root && *root) options.sourceRoot = root;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The table lists only the long form, so -h is looked up as --help.
        const base::OptionRow* row = base::findOption(OptionTable, arg == "-h" ? "--help" : arg);
        if (row == nullptr) {
            error = "unknown option '" + std::string(arg) + "'; see --help.";
            return false;
        }
        // Guards every argv access in the branches below. With argc 2, --start at index 0 gives 0
        // + 1 < 2 and passes; at index 1 it gives 2 and is refused.
        if (i + row->values >= argc) {
            error = std::string(arg) + " needs " + (row->values == 1 ? "a value" : "two values") + "; see --help.";
            return false;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--windowed") {
            options.windowed = true;
        } else if (arg == "--mute") {
            options.mute = true;
        } else if (arg == "--draft-lighting") {
            options.draftLighting = true;
        } else if (arg == "--size") {
            if (!base::parsePictureSize(arg, argv[++i], SmallestFrameSide, options.width, options.height, error)) {
                error += ".";
                return false;
            }
        } else if (arg == "--start") {
            if (!showTime(arg, argv[++i], options.start, error)) return false;
        } else if (arg == "--loop") {
            // i stays on the option until both values are read, so the messages can quote argv[i +
            // 1] and argv[i + 2]; only then does it skip them.
            if (!showTime(arg, argv[i + 1], options.loopFrom, error) ||
                !showTime(arg, argv[i + 2], options.loopTo, error)) {
                return false;
            }
            // Equal times are refused too, so an accepted loop has a length above zero.
            if (options.loopTo <= options.loopFrom) {
                error = std::string("--loop wants FROM before TO; got ") + argv[i + 1] + " and " + argv[i + 2] + ".";
                return false;
            }
            options.loop = true;
            i += 2;
        } else if (arg == "--lead") {
            ++i;
            // Uses parseTime rather than showTime, since the limit here is MaxLead and not the end
            // of the show.
            if (!parseTime(argv[i], options.lead) || options.lead > MaxLead) {
                error = std::string("--lead wants a time from 0 to ") + base::beatsText(MaxLead) +
                        " (" + base::ShowTimeForms + "); got '" + argv[i] + "'.";
                return false;
            }
        } else if (arg == "--source") {
            options.sourceRoot = argv[++i];
            if (options.sourceRoot.empty()) {
                error = "--source needs a folder, not an empty name; name the checkout to watch.";
                return false;
            }
        } else if (arg == "--tracks") {
            const std::string_view list = argv[++i];
            // A repeated --tracks replaces the earlier list instead of adding to it.
            options.tracks.clear();
            for (size_t start = 0; start <= list.size();) {
                // min turns "no comma found" into the end of the list. For "a,,b" the pieces are 0
                // to 1, an empty one at 2 that is skipped, and 3 to 4; start then becomes 5, past
                // the size of 4, and the loop ends.
                const size_t end = std::min(list.find(',', start), list.size());
                if (end > start) options.tracks.emplace_back(list.substr(start, end - start));
                start = end + 1;
            }
            // Reached with an empty value or one made of commas alone.
            if (options.tracks.empty()) {
                error = "--tracks wants parameter names separated by commas, e.g. --tracks post_strobo,camera_position.";
                return false;
            }
        }
    }
    return true;
}

}  // namespace studio
