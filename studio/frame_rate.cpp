#include "studio/frame_rate.h"

namespace studio {
namespace {

constexpr int64_t WindowMilliseconds = 1000;

}  // namespace

void FrameRate::presented(int64_t milliseconds) {
    times_.push_back(milliseconds);
    // The oldest present goes once the next one alone spans the window.
    while (times_.size() > 2 && milliseconds - times_[1] >= WindowMilliseconds) times_.pop_front();
}

double FrameRate::perSecond() const {
    if (times_.size() < 2) return 0.0;
    const int64_t span = times_.back() - times_.front();
    if (span <= 0) return 0.0;
    return double(times_.size() - 1) * 1000.0 / double(span);
}

}  // namespace studio
