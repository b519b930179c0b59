// PolledPosition: the heard position of an output device that only answers when asked (waveOut's
// position query), smoothed like every other backend's through HeardPosition.
//
// Such a device counts frames played in coarse steps. The first frames it counts set where the
// music stands; each later change of the count is a report "this frame is heard now". A device
// that takes the buffer but never starts counting would freeze the show at its first frame, so
// after StalledStartNanoseconds without a first step the position runs on from the monotonic
// clock until the device reports.
#pragma once

#include "platform/heard_position.h"

#include <cstdint>

namespace platform::audio {

struct PolledPosition {
    static constexpr int64_t StalledStartNanoseconds = 1'000'000'000;

    HeardPosition heard;            // sampleRate and frameCount set by the backend
    int64_t startNanoseconds = -1;  // monotonic time of the device's start; -1 before
    uint32_t deviceFrames = 0;      // the device's count at the latest change

    void start(int64_t now) {
        startNanoseconds = now;
        deviceFrames = 0;
        heard.startNanoseconds = -1;
    }

    // `frames`: what the device answered at `now`, at most the buffer's frame count.
    uint32_t read(int64_t now, uint32_t frames) {
        if (startNanoseconds < 0) return 0;
        if (frames != deviceFrames) {
            if (heard.startNanoseconds < 0) heard.start(now - static_cast<int64_t>(frames * 1e9 / heard.sampleRate));
            heard.report(now, frames);
            deviceFrames = frames;
        } else if (heard.startNanoseconds < 0 && now - startNanoseconds > StalledStartNanoseconds) {
            heard.start(now);
        }
        return heard.read(now);
    }
};

}  // namespace platform::audio
