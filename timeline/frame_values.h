// The animated parameters at one demo time, by uniform location: the timeline is evaluated once a
// frame into this record, and every pass of the frame sends from it what its program declares.
#pragma once

#include "timeline/timeline.h"

#include <cstdint>

namespace timeline {

struct FrameValues {
    int32_t t = -1;       // MilliBeats the values are of; −1: none (no time, nothing to send)
    LocationSet located;  // the locations that hold a value
    int8_t floats[MaxLocation + 1] = {};       // 1 to 4 per location held
    float values[MaxLocation + 1][4] = {};

    // The floats held for `location`, or null when it holds none.
    const float* at(int32_t location) const { return located.contains(location) ? values[location] : nullptr; }
};

// Every track of `timeline` with a location up to MaxLocation, at t; t < 0 holds nothing.
void evaluateFrame(const Timeline& timeline, int32_t t, FrameValues& out);

}  // namespace timeline
