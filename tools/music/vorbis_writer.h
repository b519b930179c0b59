// Encodes PCM as one Ogg Vorbis stream in memory (libvorbisenc, variable bit rate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music {

// `interleaved` holds channelCount samples per frame in [-1, 1]. quality is libvorbis' VBR scale
// (-0.1 smallest to 1.0 best; 0.0 is about 64 kbit/s for stereo at 44.1 kHz). Answers false with
// a sentence in `error` when the encoder refuses the format.
bool encodeVorbis(const std::vector<float>& interleaved, int32_t channelCount, int32_t sampleRate, float quality,
                  std::vector<unsigned char>& ogg, std::string& error);

// Appends the stream's length as a little-endian signed 32-bit integer, the layout the program
// stores its music in.
void appendStoredLength(std::vector<unsigned char>& ogg);

}  // namespace music
