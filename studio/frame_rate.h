// The frame rate the heads-up line shows: frames presented over about the last second, so it
// follows a change within a second without jumping from one frame to the next, and still reads
// right when a frame takes longer than a second, as on a software renderer.
#pragma once

#include <cstdint>
#include <deque>

namespace studio {

class FrameRate {
public:
    // Notes a frame presented at `milliseconds` of a monotonic clock.
    void presented(int64_t milliseconds);
    // Frames per second between the oldest present kept and the latest; 0 before two presents.
    double perSecond() const;

private:
    std::deque<int64_t> times_;  // the presents of the last second and the one before them
};

}  // namespace studio
