// Small Ogg Vorbis streams made in the test, laid out as the program stores its music.
#pragma once

#include "tools/music/vorbis_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// A 440 Hz tone of `frames` frames, the stream followed by its stored length.
inline std::vector<unsigned char> toneStream(int32_t sampleRate, int32_t channelCount, int32_t frames) {
    std::vector<float> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channelCount));
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i / static_cast<size_t>(channelCount)) / sampleRate;
        pcm[i] = static_cast<float>(0.5 * std::sin(2 * 3.14159265358979 * 440 * t));
    }
    std::vector<unsigned char> ogg;
    std::string error;
    EXPECT_TRUE(music::encodeVorbis(pcm, channelCount, sampleRate, 0.0f, ogg, error)) << error;
    music::appendStoredLength(ogg);
    return ogg;
}
