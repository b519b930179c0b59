// Video files through ffmpeg: frames are piped raw to it, the music of the range goes beside them.
//
// Three formats, one table of encoder arguments (videoArguments, soundArguments):
//   Publish  .mp4: H.264 in 4:2:0 YUV by the BT.709 matrix at limited range, tagged so (primaries,
//            transfer, matrix, range), because players take an untagged HD stream for BT.709;
//            AAC sound.
//   Master   .mkv: FFV1 in RGB (bgr0, not YUV) and FLAC: decodes to the drawn frames bit for bit
//            and to the music's very samples.
//   Shard    .mkv: FFV1 as the master, without sound: one contiguous piece of a master, joined
//            into one without re-encoding (capture/shards.h).
//
// ffmpeg writes a file of this run's own beside the output (files/new_file.h), renamed to the
// output only once ffmpeg has closed a complete file holding at least one frame: a file under the
// output's name always plays, and two captures onto one name never write into each other's file.
// A video stopped short never replaces a file that was there: it is kept beside it as
// <name>.stopped<extension> (or the first of <name>.stopped-2<extension>, ... that is free).
#pragma once

#include "files/new_file.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

enum class VideoFormat {
    Publish,  // .mp4: H.264 and AAC
    Master,   // .mkv: FFV1 and FLAC, lossless
    Shard,    // .mkv: FFV1, no sound
};

// The music of a range as sample frames of the decoded track.
struct MusicSpan {
    const int16_t* pcm = nullptr;  // interleaved 16-bit samples of the whole track
    int32_t channels = 2;
    int32_t sampleRate = 44100;    // sample frames per second
    int64_t musicFrames = 0;       // length of the track (sample frames)
    int64_t firstFrame = 0;        // first sample frame of the range
    int64_t frameCount = 0;        // sample frames of the range; silence past the track's end
};

struct VideoRequest {
    std::string ffmpeg;                    // absolute path of ffmpeg
    std::string output;                    // the file the user named
    VideoFormat format = VideoFormat::Publish;
    int32_t width = 0;                     // of the frames sent (pixels)
    int32_t height = 0;
    int32_t fps = 60;
    MusicSpan music;                       // not used by a shard
    std::string shardTag;                  // a shard's DEMO_SHARD tag: what it holds (capture/shards.h)
};

struct VideoFile {
    std::string output;        // the file the user named
    files::NewFile video;      // what ffmpeg writes until it is done
    files::NewFile audio;      // the music of the range as a WAV file, removed at the end
    pid_t ffmpeg = -1;
    int pipe = -1;             // ffmpeg's stdin
    int32_t width = 0;
    int32_t height = 0;
    int32_t framesSent = 0;
    bool stalled = false;      // a stop came while ffmpeg took no frames: it was given up on
    std::string keptAs;        // where a video stopped short was kept, when not under `output`
};

// The encoder arguments of a format, from the filter to the container: the frames arrive as RGBA
// (rows bottom-up when `bottomUp`, as GL reads them) and the sound as the second input.
std::vector<std::string> videoArguments(VideoFormat format, bool bottomUp);
std::vector<std::string> soundArguments(VideoFormat format);

// Writes the music span as a 16-bit WAV file into `file` and closes it. False with the reason.
bool writeMusicWav(files::NewFile& file, const MusicSpan& music, std::string& reason);

// Writes the music of the range to a temporary WAV file (but for a shard) and starts ffmpeg; each
// file it makes is removed, and ffmpeg ended, by a second interrupt (base/interrupts.h). Answers
// false with a sentence in `error`.
bool openVideo(VideoFile& video, const VideoRequest& request, std::string& error);

// Sends one frame: 8-bit RGBA, rows bottom-up. A stop asked (base/interrupts.h) while ffmpeg takes
// nothing for a few seconds gives the frame up (`stalled`), so a stopped ffmpeg cannot hold the
// capture for ever.
bool writeVideoFrame(VideoFile& video, const std::vector<uint8_t>& rgba, std::string& error);

// Ends the input, waits for ffmpeg and removes what it wrote: the output is left as it was.
void abandonVideo(VideoFile& video);

// Ends the input, waits for ffmpeg and, when it wrote a complete file with at least one frame,
// renames it into place (`whole`: every frame of the range was sent) or, for a video stopped
// short, under the output's name only if that is free and otherwise beside it (`keptAs`);
// otherwise removes it and leaves the output as it was. Answers whether the new video is kept;
// `error` is empty when no frame was sent (nothing to keep, nothing failed).
bool finishVideo(VideoFile& video, bool whole, std::string& error);
