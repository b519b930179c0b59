// An .mp4 file with the music: frames are piped raw to ffmpeg, which encodes H.264 and AAC.
//
// ffmpeg runs from its absolute path with an argument vector (no shell), in a process group of
// its own so that Ctrl-C reaches only the capture, which then finishes the file itself. It writes
// a file of this run's own beside the output (files/new_file.h), renamed to the output only once
// ffmpeg has closed a complete file holding at least one frame: a file under the output's name
// always plays, and two captures onto one name never write into each other's file.
#pragma once

#include "files/new_file.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct VideoFile {
    std::string output;        // the .mp4 the user named
    files::NewFile video;      // what ffmpeg writes until it is done
    files::NewFile audio;      // the music of the range as a WAV file, removed at the end
    pid_t ffmpeg = -1;
    int pipe = -1;             // ffmpeg's stdin
    int32_t width = 0;
    int32_t height = 0;
    int32_t framesSent = 0;
};

// Writes the music's sample frames [firstFrame, firstFrame + frameCount) (silence past its end)
// to a temporary WAV file and starts ffmpeg. Answers false with a sentence in `error`.
bool openVideo(VideoFile& video, const std::string& ffmpeg, const std::string& output, int32_t width, int32_t height,
               int32_t fps, const int16_t* pcm, int32_t channels, int32_t sampleRate, int64_t musicFrames,
               int64_t firstFrame, int64_t frameCount, std::string& error);

// Sends one frame: 8-bit RGBA, rows bottom-up.
bool writeVideoFrame(VideoFile& video, const std::vector<uint8_t>& rgba, std::string& error);

// Ends the input, waits for ffmpeg and, when it wrote a complete file with at least one frame,
// renames it into place; otherwise removes it and leaves the output as it was. Answers whether the
// new output is there; `error` is empty when no frame was sent (nothing to keep, nothing failed).
bool finishVideo(VideoFile& video, std::string& error);
