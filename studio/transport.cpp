/*
 * Turns a seek key into a clamped frame time, and cuts and wraps the bar that a loop plays, as
 * stateless arithmetic on MilliBeats.
 */
#include "studio/transport.h"

#include "studio/show_schedule.h"

#include <algorithm>

namespace studio {

int32_t seekTarget(platform::KeyPress press, int32_t t, int32_t lead) {
    using platform::Key;
    int32_t step = 0;
    switch (press.key) {
        case Key::Left: step = press.shift ? -Bar : -Beat; break;
        case Key::Right: step = press.shift ? Bar : Beat; break;
        case Key::PageUp: step = 16 * Beat; break;
        case Key::PageDown: step = -16 * Beat; break;
        case Key::Home: return lead;
        default: return t;
    }
    // The first frame time the sound can give is the lead itself.
    return std::clamp(t + step, lead, ShowEnd);
}

Loop barAround(int32_t t) {
    // Integer division drops the remainder: t = 9500 gives 9500 / 4000 * 4000 = 8000, so the loop
    // runs from 8000 to 12000.
    const int32_t from = t / Bar * Bar;
    return {true, from, from + Bar};
}

int32_t wrapLoop(const Loop& loop, int32_t t) { return loop.on && t > loop.to ? loop.from : t; }

}  // namespace studio
