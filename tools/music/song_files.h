// The files the renderer writes besides the stream: the PCM as a WAV file and the table of
// sections and hits in MilliBeats, as text and as a C++ header for timeline authoring.
#pragma once

#include "tools/music/effects.h"
#include "tools/music/song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace music {

// The two channels frame by frame, left first, as the encoder takes them.
std::vector<float> interleaved(const StereoBuffer& signal);

// Rounds to 16-bit PCM, interleaved.
std::vector<int16_t> toPcm16(const StereoBuffer& signal);

// A 16-bit stereo RIFF/WAVE file.
std::vector<unsigned char> wavFile(const std::vector<int16_t>& interleaved, int32_t sampleRate);

// "section <name> <start> <end>" and "hit <name> <time>" lines, times in MilliBeats.
std::string cueTable(const Song& song, const std::string& source);

// The same table as constant data (namespace content::music_cues).
std::string cueHeader(const Song& song, const std::string& source);

}  // namespace music
