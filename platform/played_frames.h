// Sample frames and the steady clock: the one conversion between them, for positions that audio
// devices do not report themselves.
#pragma once

#include "base/monotonic_clock.h"

#include <algorithm>
#include <cstdint>

namespace platform {

using base::monotonicNanoseconds;

// The one conversion between monotonic time and sample frames at sampleRate, both ways.
inline double framesIn(int64_t nanoseconds, double sampleRate) {
    return static_cast<double>(nanoseconds) * sampleRate * 1e-9;
}
inline int64_t nanosecondsOf(double frames, double sampleRate) { return static_cast<int64_t>(frames / sampleRate * 1e9); }

// Sample frames that play at sampleRate from originNanoseconds to nowNanoseconds, within
// 0 … frameCount.
inline uint32_t framesBetween(int64_t originNanoseconds, int64_t nowNanoseconds, int32_t sampleRate,
                              uint32_t frameCount) {
    const double frames = framesIn(nowNanoseconds - originNanoseconds, sampleRate);
    return static_cast<uint32_t>(std::clamp(frames, 0.0, static_cast<double>(frameCount)));
}

}  // namespace platform
