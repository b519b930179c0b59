/*
 * Turns the words of the command line into a CaptureOptions that the rest of the capture can rely
 * on, or into one sentence saying what is wrong. parseCaptureOptions runs four steps in a fixed
 * order: readWords checks each value alone, decideKind settles what is written, checkSizeAndTools
 * checks the picture's size and looks up the programs, and checkOutput looks at the disk. Each
 * later step reads what an earlier one stored, above all options.kind, and the first failure ends
 * the chain. The functions outside the unnamed namespaces also do the arithmetic between seconds,
 * frames, shards and the show's clock.
 */
#include "capture/capture_options.h"

#include "base/option_table.h"
#include "capture/frames_folder.h"

#include "audio/clock.h"
#include "base/picture_size.h"
#include "base/show_time.h"
#include "capture/show_frames.h"
#include "render/frame_pipeline.h"
#include "timeline/scene_schedule.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <unistd.h>

namespace {

// Turns beats into seconds in showEndSeconds, taken from the audio clock so that both keep one
// tempo.
constexpr double SecondsPerBeat = audio::secondsOfBeats(1);
constexpr int32_t MaxScale = 8;  // publishing needs 2 or 3; the largest picture bounds the rest
constexpr int32_t FastestFrameRate = 1000;

// Takes one to six digits and nothing else, so signs, spaces and fractions are refused and the
// largest value, 999999, fits an int32_t. Zero passes, so callers test their own lower bound.
// `value` is left alone on failure.
bool parsePositive(std::string_view text, int32_t& value) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    value = static_cast<int32_t>(std::strtol(std::string(text).c_str(), nullptr, 10));
    return true;
}

}  // namespace

namespace {

// Extensions are read as file managers and players read them: ".MP4" is ".mp4".
bool endsWith(const std::string& text, const char* suffix) {
    // `suffix` must be given in lower case, since only the characters of `text` are lowered.
    const size_t n = std::strlen(suffix);
    // Without this test the unsigned subtraction below would wrap around and index far outside the
    // text.
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        // The cast matters for names with bytes above 127: std::tolower is undefined for a
        // negative char. For "Show.MP4" and ".mp4" the comparison starts at index 8 - 4 = 4, the
        // dot.
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
    }
    return true;
}

// A folder given with a trailing slash ("frames/") is the folder itself.
std::filesystem::path withoutTrailingSlash(const std::filesystem::path& path) {
    // "frames/" has no filename, so its parent "frames" is taken. The root "/" has no filename
    // either, but is its own parent; the has_relative_path test keeps the loop from running
    // forever on it.
    std::filesystem::path p = path;
    while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

// Whether `path` can be looked at: a link that loops, a folder that cannot be searched and the
// like are refused here in a sentence (nothing later may throw on them); a path that does not exist
// yet is fine.
bool lookable(const std::filesystem::path& path, const std::string& option, const std::string& given, std::string& error) {
    // The overload with an error_code reports a failure instead of throwing. A missing path
    // arrives here as an error too, hence the exception made for it below.
    std::error_code failure;
    (void)std::filesystem::status(path, failure);
    if (!failure || failure == std::errc::no_such_file_or_directory) return true;
    error = "cannot use " + option + " " + given + " (" + failure.message() + "); name another path";
    return false;
}


// Runs last, because what is allowed at the path depends on options.kind. Folder and Shard want a
// folder, existing or still to be made; the other kinds want a file name. It only looks: nothing
// is created or emptied here.
bool checkOutput(CaptureOptions& options, std::string& error) {
    const std::filesystem::path path = withoutTrailingSlash(options.output);
    // The parent of a bare name like "show.mp4" is empty and stands for the current folder, hence
    // the ".". Messages quote the output as it was typed, not the trimmed path.
    if (!lookable(path, "--output", options.output, error) || !lookable(path.parent_path().empty() ? "." : path.parent_path(), "--output", options.output, error))
        return false;
    std::error_code failure;
    const bool exists = std::filesystem::exists(path, failure);
    if (options.kind == OutputKind::Folder || options.kind == OutputKind::Shard) {
        // A folder that does not exist yet can only be made if its parent takes new entries, so
        // the parent is checked in its place.
        if (!exists) return writableParent(path, error);
        if (!std::filesystem::is_directory(path, failure)) {
            error = options.output + " is a file, not a folder; name a folder, an .mp4 or .mkv file, or a .png file with --still";
            return false;
        }
        // Making a file in a folder takes both the right to write and the right to search it.
        if (access(path.c_str(), W_OK | X_OK) != 0) {
            error = "cannot write into the folder " + options.output + "; choose another --output";
            return false;
        }
        // Frames of two captures in one folder would read as one sequence.
        if (const int frames = options.kind == OutputKind::Folder ? framesIn(path) : 0; frames > 0) {
            // Only the Folder kind gets here with a count above zero. Shards skip the count, so a
            // shard folder is not refused for what it already holds and several shards can be
            // written into one.
            error = holdsFramesText(options.output, frames);
            return false;
        }
        return true;
    }
    if (exists && std::filesystem::is_directory(path, failure)) {
        error = options.output + " is a folder; name a file for --output";
        return false;
    }
    // An existing file is no obstacle if it can be written: it may be replaced.
    if (exists && access(path.c_str(), W_OK) != 0) {
        error = "cannot overwrite " + options.output + "; choose another --output";
        return false;
    }
    // The parent is checked even when the file itself is writable, because a video stopped short
    // is kept beside it under another name, which needs a new entry in that folder.
    return writableParent(path, error);
}

// ffmpeg on the PATH, as execvp would find it.
std::string findOnPath(const char* program) {
    // Returns the absolute path of the first match in PATH order, or an empty string when PATH is
    // unset or no folder holds the program.
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string_view rest(path);
    while (true) {
        const size_t colon = rest.find(':');
        // At the last entry `colon` is npos and substr takes all that is left. An empty entry
        // means the current folder: "/usr/bin::/bin" is searched as "/usr/bin", "." and "/bin".
        std::string folder(rest.substr(0, colon));
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        // A folder with search permission passes X_OK as well, so folders are ruled out
        // separately.
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
            return std::filesystem::absolute(candidate).string();
        }
        if (colon == std::string_view::npos) return {};
        // Drops the entry and its colon. After a trailing colon `rest` is empty, which gives one
        // last round for the current folder.
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

// Checks the folder that would hold `path`, not `path` itself. The messages name --output, so they
// suit paths that come from that option.
bool writableParent(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path parent = path.parent_path();
    if (parent.empty()) parent = ".";
    std::error_code failure;
    if (!std::filesystem::is_directory(parent, failure)) {
        error = "the folder " + parent.string() + " does not exist; create it or choose another --output";
        return false;
    }
    if (access(parent.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write into the folder " + parent.string() + "; choose another --output";
        return false;
    }
    return true;
}

// Accepts what base::parseShowTime reads and converts it to seconds at the show's tempo. `seconds`
// may already be overwritten when a time past the end is refused, so use it only after a true
// result.
bool parseClockTime(std::string_view option, std::string_view value, double& seconds, std::string& error) {
    base::ShowTime time;
    if (!base::parseShowTime(value, time)) {
        error = base::notATime(option, value);
        return false;
    }
    seconds = time.inSeconds(audio::BeatsPerMinute);
    const double showEnd = showEndSeconds();
    // The end itself is a valid time. The small tolerance lets it through when it was given in
    // another unit and the conversion lands a rounding error above showEnd.
    if (seconds > showEnd + 1e-9) {
        char text[200];
        // The views are copied into strings because %s needs a terminating zero, which a
        // string_view does not promise. snprintf cuts an overlong value to fit the buffer.
        std::snprintf(text, sizeof text, "%s %s lies after the end of the show at %.3fs (%gb)",
                      std::string(option).c_str(), std::string(value).c_str(), showEnd,
                      showEndClock(CaptureLead) / 1000.0);
        error = text;
        return false;
    }
    return true;
}

// The caller sets the upper limit, and the message quotes it. `fps` can hold a refused number
// after a false result, since it is parsed before its range is tested.
bool parseFrameRate(std::string_view value, int32_t fastest, int32_t& fps, std::string& error) {
    if (!parsePositive(value, fps) || fps < 1 || fps > fastest) {
        error = "--fps " + std::string(value) + " is not a frame rate; give a whole number from 1 to " +
                std::to_string(fastest);
        return false;
    }
    return true;
}

bool parseDrawnSize(std::string_view value, int32_t& width, int32_t& height, std::string& error) {
    return base::parsePictureSize("--size", value, SmallestFrameSide, width, height, error);
}

// The clock counts thousandths of a beat, so it is divided by 1000 and then multiplied by the
// length of a beat. At 120 beats a minute, for instance, a clock of 70000 would be 70 beats, or 35
// seconds.
double showEndSeconds() { return showEndClock(CaptureLead) / 1000.0 * SecondsPerBeat; }

// Goes through whole audio frames, so a picture's time is placed on the same grid as the music.
// `seconds` must not be negative, because the frame number is cast to an unsigned type.
int32_t clockAt(double seconds, int32_t sampleRate) {
    // Rounds to the nearest frame: 1/60 s at 44100 Hz is frame 735, and truncation could give 734
    // if the product fell just short.
    const long long frames = std::llround(seconds * sampleRate);
    return audio::milliBeatsFromFrames(static_cast<uint32_t>(frames), sampleRate);
}

// The result is a first frame and an end that is not drawn. `shard` counts from 1 to `shards`;
// with no shards the span is the whole range.
FrameSpan shardFrames(int32_t frames, int32_t shard, int32_t shards) {
    if (shards <= 0) return {0, frames};
    // Shard sizes differ by at most one frame, the larger ones last.
    const auto boundary = [&](int32_t k) { return static_cast<int32_t>(int64_t(frames) * k / shards); };
    // Neighbours share a boundary, so no frame is lost or drawn twice. Ten frames in 4 shards have
    // the boundaries 0, 2, 5, 7 and 10, which makes pieces of 2, 3, 2 and 3 frames. The product is
    // taken in 64 bits because frames times shard can exceed an int32_t.
    return {boundary(shard - 1), boundary(shard)};
}

// Frame numbers count from the start of the whole range, not of the shard, so the pieces fit
// together when joined.
FrameSpan framesToDraw(const CaptureOptions& options) {
    return shardFrames(frameCount(options), options.shard, options.shards);
}

// The size written, as opposed to the size drawn: 1280x720 at scale 3 is written as 3840x2160.
int32_t outputWidth(const CaptureOptions& options) { return options.width * options.scale; }
int32_t outputHeight(const CaptureOptions& options) { return options.height * options.scale; }

int32_t frameCount(const CaptureOptions& options) {
    // A still has equal range ends, so the formula below does not apply to it.
    if (options.kind == OutputKind::Still) return 1;
    // A frame whose time falls on `to` within rounding belongs to the next range.
    const double frames = (options.toSeconds - options.fromSeconds) * options.fps;
    // A started frame counts: 0.05 s at 30 fps is 1.5, hence 2 frames. From 10 s to 12 s at 30 fps
    // is 60, and the subtraction keeps a result like 60.0000001 from becoming 61. The lower bound
    // of 1 covers a range too short to survive the subtraction.
    return std::max(1, static_cast<int32_t>(std::ceil(frames - 1e-6)));
}

IblSettings captureIblSettings(const CaptureOptions& options) {
    return options.smallIbl ? quickIblSettings() : IblSettings{};
}

namespace {

// Serves both the parser and the help text. The number is how many words follow the option;
// readWords uses it to notice a missing value. A new row also needs its own branch in readWords,
// and one without a value needs it before the point where the next word is consumed.
const base::OptionRow CaptureOptionTable[] = {
    {"--from", "<time>", 1, "first frame's time (default 0s)"},
    {"--to", "<time>", 1, "end of the range, not drawn (default the end of the show)"},
    {"--still", "<time>", 1, "one picture at that time; --output is then a .png file"},
    {"--fps", "<n>", 1, "frames per second of a range (default 60)"},
    {"--size", "<W>x<H>", 1, "picture size drawn, in pixels (default 1280x720), 128 to 8192 a side"},
    {"--scale", "<n>", 1,
     "write every pixel as an n x n block (default 1): 2 or 3 publish the\n"
     "show's pixel art at 2560x1440 or 3840x2160 without a video site's blur"},
    {"--output", "<path>", 1,
     "a folder for numbered PNG files (frame_000000.png ...), a .png file\n"
     "for a still, an .mp4 file to publish (H.264 4:2:0 in BT.709 and AAC),\n"
     "or an .mkv master (FFV1 RGB and FLAC: decodes to the frames bit for bit)"},
    {"--shard", "K/N", 1,
     "draw only the K-th of N contiguous pieces of the range, as\n"
     "<folder>/shard-K-of-N.mkv (lossless, no sound), on any machine"},
    {"--join", "<folder>", 1,
     "join the shards of the same range and options found in the folder,\n"
     "without re-encoding, into the .mkv master with the music; an .mp4\n"
     "is then encoded from it once (scripts/render_farm.sh does all of it)"},
    {"--timings", nullptr, 0,
     "print where the time went: loading; drawing, read-back and waiting for\n"
     "the writer; encoding and writing, done meanwhile on a thread of its own"},
    {"--small-ibl", nullptr, 0, "tiny lighting maps instead of the show's (for tests: quick, not the show)"},
    {"--fingerprint", nullptr, 0,
     "print the fingerprint of what this build draws with (its programs,\n"
     "animation, pictures and music) and end: shards join only when the\n"
     "builds that drew them print the same"},
    {"--help", nullptr, 0, "this text"},
};

}  // namespace

namespace {

// The words of the command line into the options, each value read and checked on its own.
bool readWords(int argc, char** argv, CaptureOptions& options, bool& fromGiven, bool& toGiven, std::string& error) {
    // The default end is computed, so it is set before the loop and --to can replace it. As
    // toSeconds then always holds a time, fromGiven and toGiven record what was really typed.
    options.toSeconds = showEndSeconds();
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        // "-h" has no row of its own and borrows the one of --help.
        const base::OptionRow* row = base::findOption(CaptureOptionTable, option == "-h" ? "--help" : option);
        if (row == nullptr) {
            error = "unknown option " + std::string(option) + "; see capture --help";
            return false;
        }
        // With argc 2, a lone "--fps" at index 1 needs index 2 and is refused. For options without
        // a value the test cannot be true inside the loop.
        if (i + row->values >= argc) {
            error = std::string(option) + " needs a value; see capture --help";
            return false;
        }
        if (option == "--help" || option == "-h") {
            // Ends the reading at once: words after it are not looked at, while a mistake before
            // it has already been reported.
            options.help = true;
            return true;
        }
        if (option == "--fingerprint") {
            options.fingerprint = true;
            return true;
        }
        if (option == "--small-ibl") {
            options.smallIbl = true;
            continue;
        }
        if (option == "--timings") {
            options.timings = true;
            continue;
        }
        // Takes the next word whatever it looks like, even one that starts with dashes, and moves
        // `i` so the loop does not read it as an option. An option given twice keeps its last
        // value.
        const std::string_view value(argv[++i]);
        if (option == "--from" || option == "--to" || option == "--still") {
            double seconds = 0.0;
            if (!parseClockTime(option, value, seconds, error)) return false;
            if (option == "--from") fromGiven = true, options.fromSeconds = seconds;
            else if (option == "--to") toGiven = true, options.toSeconds = seconds;
            else options.stillSeconds = seconds;
        } else if (option == "--fps") {
            if (!parseFrameRate(value, FastestFrameRate, options.fps, error)) return false;
        } else if (option == "--size") {
            if (!parseDrawnSize(value, options.width, options.height, error)) return false;
        } else if (option == "--scale") {
            if (!parsePositive(value, options.scale) || options.scale < 1 || options.scale > MaxScale) {
                error = "--scale " + std::string(value) + " is not a scale; give a whole number from 1 to " +
                        std::to_string(MaxScale) + ", like 2 for 2560x1440 from 1280x720";
                return false;
            }
        } else if (option == "--shard") {
            // Splits at the first slash, so "2/4/8" fails on the second part "4/8", which is not
            // all digits. K of at least 1 and at most N also rules out an N of zero, the count
            // that elsewhere means no sharding.
            const size_t slash = value.find('/');
            if (slash == std::string_view::npos || !parsePositive(value.substr(0, slash), options.shard) ||
                !parsePositive(value.substr(slash + 1), options.shards) || options.shard < 1 ||
                options.shard > options.shards) {
                error = "--shard " + std::string(value) + " is not a shard; give K/N with K from 1 to N, like 2/4";
                return false;
            }
        } else if (option == "--join") {
            options.joinFolder = std::string(value);
        } else {
            // The remaining branch belongs to --output. Any other option with a value that lacks a
            // branch above would end up here and overwrite the output.
            options.output = std::string(value);
        }
    }

    return true;
}

// What is written, from the output's name and the options that go with it.
bool decideKind(CaptureOptions& options, bool fromGiven, bool toGiven, std::string& error) {
    // Shard and join are settled first, then a still, and only then does the ending of the
    // output's name decide. Contradicting options are refused before any of that, so the later
    // branches need not consider them.
    if (options.output.empty()) {
        error = "no --output given; name a folder, an .mp4 or .mkv file, or a .png file with --still";
        return false;
    }
    // A stillSeconds of zero or more means --still was given; zero is a valid time, so the test
    // includes it.
    if (options.shards > 0 && (options.stillSeconds >= 0.0 || !options.joinFolder.empty())) {
        error = options.stillSeconds >= 0.0 ? "--shard splits a range, not a --still; drop one of them"
                                            : "--shard draws a shard and --join joins them; give one of them";
        return false;
    }
    if (!options.joinFolder.empty() && options.stillSeconds >= 0.0) {
        error = "--join joins the shards of a range, not a --still; drop one of them";
        return false;
    }
    const bool mp4 = endsWith(options.output, ".mp4"), mkv = endsWith(options.output, ".mkv");
    if (options.shards > 0) {
        if (mp4 || mkv || endsWith(options.output, ".png")) {
            error = "a shard is written as shard-K-of-N.mkv into a folder; give --output a folder";
            return false;
        }
        options.kind = OutputKind::Shard;
    } else if (!options.joinFolder.empty()) {
        if (!mp4 && !mkv) {
            error = "--join writes an .mkv master or an .mp4; give --output a name ending in .mkv or .mp4";
            return false;
        }
        options.kind = OutputKind::Join;
        // `kind` is taken by Join, so `joined` carries what the finished file is.
        // checkSizeAndTools reads it to apply the rules of an .mp4 to a join as well.
        options.joined = mp4 ? OutputKind::Video : OutputKind::Master;
        if (!lookable(options.joinFolder, "--join", options.joinFolder, error)) return false;
        std::error_code failure;
        if (!std::filesystem::is_directory(options.joinFolder, failure)) {
            error = std::filesystem::exists(options.joinFolder, failure)
                        ? options.joinFolder + " given to --join is a file, not a folder; name the folder the shards were written into"
                        : "the folder " + options.joinFolder + " given to --join does not exist; name the folder the shards were written into";
            return false;
        }
    }
    if (options.kind == OutputKind::Shard || options.kind == OutputKind::Join) {
        if (!(options.fromSeconds < options.toSeconds)) {
            error = "--from must lie before --to; the range holds no frame";
            return false;
        }
        // More shards than frames would leave some empty: 3 frames in 4 shards have the boundaries
        // 0, 0, 1, 2 and 3, so the first draws nothing. A join has no shard count and passes.
        if (options.shards > frameCount(options)) {
            error = "--shard " + std::to_string(options.shard) + "/" + std::to_string(options.shards) +
                    " splits a range of " + std::to_string(frameCount(options)) +
                    " frames into more shards than frames; give fewer shards";
            return false;
        }
    } else if (options.stillSeconds >= 0.0) {
        if (fromGiven || toGiven) {
            error = "--still takes one time, not --from or --to; drop one of them";
            return false;
        }
        if (!endsWith(options.output, ".png")) {
            error = "a still is written as one .png file; give --output a name ending in .png";
            return false;
        }
        options.kind = OutputKind::Still;
        // The range shrinks to the one moment, so its start is the time of the picture.
        options.fromSeconds = options.toSeconds = options.stillSeconds;
    } else if (endsWith(options.output, ".png")) {
        error = "a .png output holds one picture; add --still <time>, or name a folder, an .mp4 or an .mkv file";
        return false;
    } else {
        // Any ending other than .mp4, .mkv and .png names a folder of numbered pictures.
        options.kind = mp4 ? OutputKind::Video : mkv ? OutputKind::Master : OutputKind::Folder;
        if (!(options.fromSeconds < options.toSeconds)) {
            error = "--from must lie before --to; the range holds no frame";
            return false;
        }
    }
    return true;
}

// The picture's size for its output, and the programs a video needs.
bool checkSizeAndTools(CaptureOptions& options, std::string& error) {
    // Without --scale the GL's own limit bounds the picture (offscreen_gl.h).
    if (options.scale > 1 && (outputWidth(options) > LargestOutputWidth || outputHeight(options) > LargestOutputHeight)) {
        // Reached only with a scale above 1. The message shows both the size drawn and the size it
        // leads to, since either option can cure it.
        error = "--scale " + std::to_string(options.scale) + " at " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " makes " + std::to_string(outputWidth(options)) + "x" +
                std::to_string(outputHeight(options)) + " pixels, more than " + std::to_string(LargestOutputWidth) + "x" +
                std::to_string(LargestOutputHeight) + "; give a smaller --scale or --size";
        return false;
    }
    // 4:2:0 video stores colour at half the width and height, so both must be even. The size after
    // scaling counts: 641x361 is refused at scale 1 but passes at scale 2 as 1282x722.
    const bool publishing = options.kind == OutputKind::Video || options.joined == OutputKind::Video;
    if (publishing && (outputWidth(options) % 2 != 0 || outputHeight(options) % 2 != 0)) {
        error = "an .mp4 needs an even width and height; change --size";
        return false;
    }
    // Everything but a folder of pictures and a still goes through ffmpeg, so those two work on a
    // machine without it.
    const bool encodes = options.kind == OutputKind::Video || options.kind == OutputKind::Master ||
                         options.kind == OutputKind::Shard || options.kind == OutputKind::Join;
    if (encodes) {
        // The full paths are kept in the options for starting the programs later. Looking them up
        // now lets a missing one be reported before any frame is drawn.
        options.ffmpeg = findOnPath("ffmpeg");
        if (options.kind == OutputKind::Join) options.ffprobe = findOnPath("ffprobe");
        if (options.ffmpeg.empty() || (options.kind == OutputKind::Join && options.ffprobe.empty())) {
            error = std::string(options.ffmpeg.empty() ? "ffmpeg" : "ffprobe") + " is not on the PATH, and " +
                    (options.kind == OutputKind::Video ? "an .mp4" : "an .mkv or a join") +
                    " needs it; install ffmpeg (apt-get install ffmpeg) or write PNG files";
            return false;
        }
    }
    return true;
}


}  // namespace

// False means `error` holds the sentence to show, and `options` may be partly filled. After --help
// or --fingerprint the other checks are skipped, so neither needs an --output.
bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, std::string& error) {
    bool fromGiven = false, toGiven = false;
    if (!readWords(argc, argv, options, fromGiven, toGiven, error)) return false;
    if (options.help || options.fingerprint) return true;
    return decideKind(options, fromGiven, toGiven, error) && checkSizeAndTools(options, error) && checkOutput(options, error);
}

// The list of options comes from the table and the notes on times from the show's tempo, so they
// follow changes there. The usage lines, the sizes and the examples are plain text and have to be
// kept in step by hand.
std::string captureHelp() {
    return
    "usage: capture [options] --output <folder | file.mp4 | file.mkv | file.png>\n"
    "       capture [range options] --shard K/N --output <folder>\n"
    "       capture [range options] --join <folder> --output <file.mkv | file.mp4>\n"
    "\n"
    "Renders the show offline, frame by frame at exact demo times, so every frame is complete\n"
    "however slow the GL is. A frame shows the show at the very time its music is heard: the\n"
    "demo draws a quarter beat ahead to make up for the display's delay, a video needs no such lead.\n"
    "\n"
    + base::optionsHelp(CaptureOptionTable) +
    "\n"
    + base::showTimesHelp(audio::BeatsPerMinute) +
    "Videos need Debian's ffmpeg (and ffprobe for a join) on the PATH.\n"
    "The lighting maps are kept in $XDG_CACHE_HOME/demo (or ~/.cache/demo), so only the first\n"
    "capture waits minutes for them.\n"
    "Ctrl-C (or SIGTERM, SIGHUP) stops after the frame being drawn and keeps what was written; a\n"
    "video stopped short never replaces a file already under its name: it is kept beside it as\n"
    "NAME.stopped.EXT. A second one ends the capture at once, removing its files in the making.\n"
    "\n"
    "Examples:\n"
    "  capture --output show.mp4                          the whole show with its music\n"
    "  capture --scale 2 --output show.mp4                the same at 2560x1440, to publish\n"
    "  capture --output show.mkv                          the lossless master\n"
    "  capture --from 70b --to 86b --output part.mp4      beats 70 to 86\n"
    "  capture --still 33.6s --output still.png            one picture\n"
    "  capture --from 10s --to 12s --fps 30 --size 640x360 --output frames/\n"
    "  capture --shard 2/4 --output shards/               the second quarter of the show\n"
    "  capture --join shards/ --output show.mkv           the four quarters joined\n";
}
