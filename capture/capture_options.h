// The capture program's command line: what to draw, how large, how often and where to.
//
// Times are music clock times, as beats ("70b"), seconds ("33.6s") or MilliBeats ("4000"), between
// 0 and the end of the show; frame n of a range lies at from + n / fps and shows the show at that
// very time (no lead: capture/show_frames.h). Parsing and the checks that need no GL (times,
// sizes, the output's folder, ffmpeg on the PATH) happen here, before anything is written.
#pragma once

#include "render/environment_probe.h"
#include "render/show_size.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

enum class OutputKind {
    Still,      // one .png file
    Folder,     // numbered .png files
    Video,      // an .mp4 file with the music, for publishing
    Master,     // an .mkv file with the music, lossless (FFV1 and FLAC)
    Shard,      // shard-K-of-N.mkv in a folder: one contiguous piece of a master, without sound
    Join,       // no drawing: the shards in a folder joined into an .mkv master or an .mp4
};

struct CaptureOptions {
    double fromSeconds = 0.0;     // first frame's clock time
    double toSeconds = 0.0;       // the range ends before this time; the end of the show by default
    double stillSeconds = -1.0;   // the still's clock time, or -1 for a range
    int32_t fps = 60;
    int32_t width = ShowWidth;
    int32_t height = ShowHeight;
    int32_t scale = 1;            // every drawn pixel is written as a scale × scale block
    int32_t shard = 0;            // K of --shard K/N (1 to N), or 0 for the whole range
    int32_t shards = 0;           // N of --shard K/N
    std::string joinFolder;       // --join: the folder holding the shards
    OutputKind joined = OutputKind::Master;  // what a join writes: Master or Video
    OutputKind kind = OutputKind::Folder;
    std::string output;           // as given
    std::string ffmpeg;           // absolute path of ffmpeg, for a video
    std::string ffprobe;          // absolute path of ffprobe, for a join
    bool smallIbl = false;        // tiny lighting maps, for tests
    bool timings = false;         // print where the time went
    bool help = false;
    bool fingerprint = false;     // --fingerprint: print it and end
};

// The options capture and show-report share, each read one way; every refusal is one sentence in
// `error`. A time (base/show_time.h) as clock seconds, at most the end of the show:
bool parseClockTime(std::string_view option, std::string_view value, double& seconds, std::string& error);
// Whether the folder a new file or folder at `path` would go into exists and is writable; false
// with one sentence in `error`.
bool writableParent(const std::filesystem::path& path, std::string& error);
// A frame rate, a whole number from 1 to `fastest`.
bool parseFrameRate(std::string_view value, int32_t fastest, int32_t& fps, std::string& error);
// The drawn size (base/picture_size.h), at least SmallestFrameSide a side (every bloom level keeps
// a pixel).
bool parseDrawnSize(std::string_view value, int32_t& width, int32_t& height, std::string& error);
// The clock time (seconds) at which a capture's show ends: its frame time reaches ShowEndTime.
double showEndSeconds();

// Seconds of demo clock time → MilliBeats, as the demo's clock counts them from sample frames at
// `sampleRate`.
int32_t clockAt(double seconds, int32_t sampleRate);

// Number of frames of a range (1 for a still); of the whole range when drawing a shard of it.
int32_t frameCount(const CaptureOptions& options);

// The frame numbers [first, end) a run draws: all of the range, or the contiguous piece
// of shard K of N, K = 1 to N; the shards together take each frame number once, in order.
struct FrameSpan {
    int32_t first = 0;
    int32_t end = 0;
};
FrameSpan shardFrames(int32_t frames, int32_t shard, int32_t shards);
FrameSpan framesToDraw(const CaptureOptions& options);

// The size of the pictures written: the drawn size times --scale.
int32_t outputWidth(const CaptureOptions& options);
int32_t outputHeight(const CaptureOptions& options);
// The largest picture --scale makes: 8K UHD.
constexpr int32_t LargestOutputWidth = 7680;
constexpr int32_t LargestOutputHeight = 4320;

// Parses argv. Answers false with one sentence in `error` for anything that would fail.
bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, std::string& error);

// The lighting map sizes a capture uses: the show's, or tiny ones for tests.
IblSettings captureIblSettings(const CaptureOptions& options);

std::string captureHelp();  // from the table the options are read by
