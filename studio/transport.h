// The transport's arithmetic: where a key moves the frame time, and the loop over a bar. Pure, so
// the keys can be tested without a clock.
#pragma once

#include "platform/keys.h"

#include <cstdint>

namespace studio {

constexpr int32_t Beat = 1000;  // MilliBeats
constexpr int32_t Bar = 4 * Beat;

struct Loop {
    bool on = false;
    int32_t from = 0;  // frame time, MilliBeats
    int32_t to = 0;    // frame time after from
};

// The frame time a seek key leads to from frame time t, within the show as the sound can give it
// with the pictures `lead` MilliBeats ahead; t itself for keys that do not seek (Space, L, H).
int32_t seekTarget(platform::KeyPress press, int32_t t, int32_t lead);

// The bar (four beats from a multiple of four) that holds frame time t, as a loop.
Loop barAround(int32_t t);

// Where a playing loop continues: from when t has run past its end, t otherwise.
int32_t wrapLoop(const Loop& loop, int32_t t);

}  // namespace studio
