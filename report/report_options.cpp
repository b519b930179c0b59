/*
 * Turns the command line into ReportOptions, or into one sentence saying what is wrong. One table
 * drives both the lookup of options, with the number of values each takes, and the list in the
 * help text. parseReportOptions reads the arguments from left to right, a later value replacing an
 * earlier one, and checks what depends on several of them, or on the disk, only after the last.
 * Asking for help cuts this short, so a caller must look at the help flag before using the other
 * fields.
 */
#include "report/report_options.h"

#include "audio/clock.h"
#include "base/option_table.h"
#include "base/show_time.h"

#include "capture/capture_options.h"

#include <filesystem>
#include <string_view>

#include <unistd.h>

namespace {

constexpr int32_t FastestFrameRate = 240;

// Runs before any frame is drawn, so an unusable folder is reported at once rather than after the
// long drawing. A folder that does not exist yet is acceptable, since writeReport makes it.
bool checkFolder(const std::string& output, std::string& error) {
    const std::filesystem::path path(output);
    std::error_code failure;
    (void)std::filesystem::status(path, failure);
    // A missing path may be reported as an error and is let through; others, such as a parent
    // folder that may not be searched, end the check here.
    if (failure && failure != std::errc::no_such_file_or_directory) {
        error = "cannot use --output " + output + " (" + failure.message() + "); name another folder";
        return false;
    }
    if (std::filesystem::exists(path, failure)) {
        if (!std::filesystem::is_directory(path, failure)) {
            error = output + " is a file; name a folder for --output";
            return false;
        }
        // Making files in a folder takes both write and search permission on it.
        if (access(path.c_str(), W_OK | X_OK) != 0) {
            error = "cannot write into the folder " + output + "; choose another --output";
            return false;
        }
        return true;
    }
    return writableParent(path, error);
}

// The number is how many values follow the option. A new row also needs its own branch in
// parseReportOptions: a value option without one falls into the last else and would overwrite the
// output folder.
const base::OptionRow ReportOptionTable[] = {
    {"--from", "<time>", 1, "first frame's time (default 0s)"},
    {"--to", "<time>", 1, "end of the span, not drawn (default the end of the show)"},
    {"--fps", "<n>", 1,
     "frames per second (default 30); the frames around each cue are drawn at\n"
     "60 a second whatever the rate, so offsets are measured to a display frame"},
    {"--size", "<W>x<H>", 1, "picture size in pixels (default 256x144), 128 to 8192 a side"},
    {"--output", "<folder>", 1, "where the files go; made when missing, files of the same names replaced"},
    {"--small-ibl", nullptr, 0, "tiny lighting maps instead of the show's (for tests: quick, not the show)"},
    {"--help", nullptr, 0, "this text"},
};

}  // namespace

bool parseReportOptions(int argc, char** argv, ReportOptions& options, std::string& error) {
    // Set before the loop, so that --to can replace it.
    options.toSeconds = showEndSeconds();
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        // The table has no -h, so it is looked up as --help. `option` keeps the text as typed,
        // which is why the help test below compares the row's name.
        const base::OptionRow* row = base::findOption(ReportOptionTable, option == "-h" ? "--help" : option);
        if (row == nullptr) {
            error = "unknown option " + std::string(option) + "; see show-report --help";
            return false;
        }
        // For "show-report --fps", i is 1 and argc is 2, so 1 + 1 >= 2 reports the missing value.
        // Options without a value always pass.
        if (i + row->values >= argc) {
            error = std::string(option) + " needs a value; see show-report --help";
            return false;
        }
        // Succeeds at once: later arguments are not looked at, and --output is not required.
        if (row->name == std::string_view("--help")) {
            options.help = true;
            return true;
        }
        // Must be handled before the next argument is taken as a value, because it has none.
        if (option == "--small-ibl") {
            options.smallIbl = true;
            continue;
        }
        // The check above guarantees this argument exists. It is taken as it stands, even when it
        // looks like an option.
        const std::string_view value(argv[++i]);
        if (option == "--from" || option == "--to") {
            if (!parseClockTime(option, value, option == "--from" ? options.fromSeconds : options.toSeconds, error)) {
                return false;
            }
        } else if (option == "--fps") {
            if (!parseFrameRate(value, FastestFrameRate, options.fps, error)) return false;
        } else if (option == "--size") {
            if (!parseDrawnSize(value, options.width, options.height, error)) return false;
        } else {
            options.output = std::string(value);
        }
    }
    if (options.output.empty()) {
        error = "no --output given; name the folder the report goes into";
        return false;
    }
    // Waits until all arguments are read, since --from and --to may come in either order. Equal
    // times are refused too, because the end itself is not drawn.
    if (!(options.fromSeconds < options.toSeconds)) {
        error = "--from must lie before --to; the span holds no frame";
        return false;
    }
    return checkFolder(options.output, error);
}

// The option list comes from the table the parser uses, so the two agree; the prose around it has
// to be kept in step by hand.
std::string reportHelp() {
    return "usage: show-report [options] --output <folder>\n"
           "\n"
           "Draws the show (or a span of it) offline as the capture draws it, measures every frame and\n"
           "writes into the folder:\n"
           "  report.md    per section of the music: luma percentiles, contrast, saturation, dominant hue,\n"
           "               black, blown-out and still stretches, flashes and red flashes per second (WCAG\n"
           "               2.3.1), the lit area, lettering contrast, still share, white-outs and hue\n"
           "               families, the title card's contrast, the offset between each section start or\n"
           "               hit and the picture change that marks it, and per bar of 4 beats the music's\n"
           "               loudness beside the picture's lit share, brightness and change, with their\n"
           "               correlation over the show and per section\n"
           "  frames.csv   one row per drawn frame\n"
           "  energy.csv   the loudness and the picture's energy per beat and per bar\n"
           "  plot.png     the figures over time, with the sections and hits marked\n"
           "and one line per section on stdout.\n"
           "\n" +
           base::optionsHelp(ReportOptionTable) +
           "\n" +
           base::showTimesHelp(audio::BeatsPerMinute) +
           "The lighting maps are kept in $XDG_CACHE_HOME/demo (or ~/.cache/demo), shared with capture;\n"
           "only the first run at the show's sizes waits minutes for them. Ctrl-C stops without writing.\n";
}
