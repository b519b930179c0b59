// The show report's command line: the span, the picture size, the base frame rate and the folder
// the report goes into. Times follow the capture's grammar (capture/capture_options.h).
#pragma once

#include <cstdint>
#include <string>

struct ReportOptions {
    double fromSeconds = 0.0;   // clock time of the first frame
    double toSeconds = 0.0;     // the span ends before this time; the end of the show by default
    int32_t fps = 30;           // base rate; CueRate around the cues (capture/report_plan.h)
    int32_t width = 256;
    int32_t height = 144;
    std::string output;         // folder for report.md, frames.csv and plot.png; made when missing
    bool smallIbl = false;      // tiny lighting maps, for tests
    bool help = false;
};

// Parses argv. Answers false with one sentence in `error` for anything that would fail.
bool parseReportOptions(int argc, char** argv, ReportOptions& options, std::string& error);

std::string reportHelp();  // from the table the options are read by
