// The music: one Ogg Vorbis stream built into the program, decoded whole into 16-bit PCM before
// anything is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio {

struct Music {
    int32_t sampleRate = 44100;  // sample frames per second, from the stream's header
    int32_t channelCount = 2;    // interleaved channels, from the stream's header
    int32_t frameCount = 0;      // decoded sample frames per channel
    int16_t* pcm = nullptr;      // channelCount × frameCount interleaved samples, on the decoder's heap
};

// Decodes `bytes`, laid out as the program stores its music: the Ogg Vorbis stream followed by
// its length in bytes as a little-endian signed 32-bit integer. Answers false with one sentence
// in `error` when the layout is wrong or the stream does not decode.
bool decodeMusic(const unsigned char* bytes, size_t size, Music& music, std::string& error);

// Frees the PCM. The demo keeps it until the process ends; tests and tools call this.
void releaseMusic(Music& music);

}  // namespace audio
