/*
 * Turns the built-in bytes into 16-bit samples and frees them again. Decoding goes from the cheap
 * checks to the costly one: the stored length, then the stream's header, then the sound itself.
 * The first check that fails ends it with its own sentence. pcm and frameCount are set only after
 * all have passed, so a refusal leaves these two fields as they came.
 */
#include "audio/music.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstdlib>

namespace audio {

bool decodeMusic(const unsigned char* bytes, size_t size, Music& music, std::string& error) {
    if (size < 4) {
        error = "the built-in music is " + std::to_string(size) + " bytes, too short to hold its stored length";
        return false;
    }
    // Shifting byte by byte gives the same number whatever the host's byte order: 16, 39, 0, 0 is
    // 16 + 39 × 256 = 10000.
    const unsigned char* tail = bytes + size - 4;
    const auto storedLength = static_cast<int32_t>(static_cast<uint32_t>(tail[0]) | static_cast<uint32_t>(tail[1]) << 8 |
                                                   static_cast<uint32_t>(tail[2]) << 16 |
                                                   static_cast<uint32_t>(tail[3]) << 24);
    // Zero is refused by itself, since four zero bytes alone would match an empty stream (size − 4
    // = 0).
    if (storedLength <= 0 || static_cast<size_t>(storedLength) != size - 4) {
        error = "the built-in music's stored length (" + std::to_string(storedLength) + ") does not match the " +
                std::to_string(size - 4) + " bytes of its stream; rebuild the music data";
        return false;
    }

    // Opened once on its own for the decoder's error code, which the decoding call below does not
    // give.
    int openError = 0;
    stb_vorbis* stream = stb_vorbis_open_memory(bytes, storedLength, &openError, nullptr);
    if (!stream) {
        error = "the built-in music is not a readable Ogg Vorbis stream (decoder error " + std::to_string(openError) +
                "); rebuild the music data";
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(stream);
    music.sampleRate = static_cast<int32_t>(info.sample_rate);
    music.channelCount = info.channels;
    stb_vorbis_close(stream);

    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(bytes, storedLength, &music.channelCount, &music.sampleRate, &pcm);
    if (frames <= 0 || !pcm) {
        std::free(pcm);
        error = frames < 0 ? "the built-in music did not decode (decoder result " + std::to_string(frames) +
                                 "); rebuild the music data"
                           : std::string("the built-in music holds no sound; rebuild the music data");
        return false;
    }
    music.frameCount = frames;
    music.pcm = pcm;
    return true;
}

void releaseMusic(Music& music) {
    // Freeing null does nothing, so clearing the pointer makes a second release harmless.
    std::free(music.pcm);
    music.pcm = nullptr;
    music.frameCount = 0;
}

}  // namespace audio
