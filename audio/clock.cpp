#include "audio/clock.h"

#include <cmath>

namespace audio {

int32_t milliBeatsFromFrames(uint32_t frames, int32_t sampleRate, int32_t beatsPerMinute) {
    double x = static_cast<double>(frames) / static_cast<double>(sampleRate);
    x = x * beatsPerMinute;
    x = x / 60.0;
    x = x * 1000.0;
    x = x + 0.5;
    return static_cast<int32_t>(std::nearbyint(x));  // the default rounding mode: nearest, ties to even
}

}  // namespace audio
