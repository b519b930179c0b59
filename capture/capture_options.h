// The capture program's command line: what to draw, how large, how often and where to.
//
// Times are music clock times, as beats ("70b") or seconds ("33.6s"), between 0 and the end of the
// show; frame n of a range lies at from + n / fps and shows the show at that very time (no lead:
// capture/show_frames.h). Parsing and the checks
// that need no GL (times, sizes, the output's folder, ffmpeg on the PATH) happen here, before
// anything is written.
#pragma once

#include "render/environment_probe.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class OutputKind {
    Still,      // one .png file
    Folder,     // numbered .png files
    Video,      // an .mp4 file with the music
};

struct CaptureOptions {
    double fromSeconds = 0.0;     // first frame's clock time
    double toSeconds = 0.0;       // the range ends before this time; the end of the show by default
    double stillSeconds = -1.0;   // the still's clock time, or -1 for a range
    int32_t fps = 60;
    int32_t width = 1280;
    int32_t height = 720;
    OutputKind kind = OutputKind::Folder;
    std::string output;           // as given
    std::string ffmpeg;           // absolute path of ffmpeg, for a video
    bool smallIbl = false;        // tiny lighting maps, for tests
    bool timings = false;         // print where the time went
    bool help = false;
};

// "70b", "70.5b", "33.6s" → seconds; false for anything else. The time grammar of the capture's
// tools.
bool parseCaptureTime(std::string_view text, double& seconds);
// "1280x720" → width and height (whole numbers, zero not refused here); false for anything else.
bool parseCaptureSize(std::string_view text, int32_t& width, int32_t& height);
// Whether the show can be drawn at width × height (every bloom level keeps a pixel); false with a
// sentence about the `given` --size in `error`.
bool checkDrawableSize(std::string_view given, int32_t width, int32_t height, std::string& error);
// The clock time (seconds) at which a capture's show ends: its frame time reaches ShowEndTime.
double showEndSeconds();

// Seconds of demo clock time → MilliBeats, as the demo's clock counts them from sample frames at
// `sampleRate`.
int32_t clockAt(double seconds, int32_t sampleRate);

// Number of frames of a range (1 for a still).
int32_t frameCount(const CaptureOptions& options);

// Parses argv. Answers false with one sentence in `error` for anything that would fail.
bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, std::string& error);

// The lighting map sizes a capture uses: the show's, or tiny ones for tests.
IblSettings captureIblSettings(const CaptureOptions& options);

extern const char* const CaptureHelp;
