// HeardPosition: turns an output device's coarse progress reports into the smooth, monotonic
// count of frames heard that the demo clock reads.
//
// A device reports once per buffer it asks for: "at monotonic time T the listener hears frame F"
// (F is negative while the first frame is still on its way to the speakers). Between reports the
// target runs on at the sample rate. Each read advances the handed-out position by the wall-clock
// time since the previous read and leans towards the target by at most MaxSlew of that step and
// never by more than MaxCorrectionSeconds, so report jitter and slow drift between the device's
// crystal and the monotonic clock are absorbed without a visible jump, and nothing runs back:
// while playing, a read's step differs from the wall-clock step by at most 1 ms (plus the rounding
// to whole frames). A stall is caught up at 5 % above real time.
//
// Not thread-safe: the backend serialises report() (audio thread) and read() (demo thread).
#pragma once

#include "platform/played_frames.h"

#include <algorithm>
#include <cstdint>

namespace platform::audio {

struct HeardPosition {
    static constexpr double MaxSlew = 0.05;                // largest correction, fraction of a read's step
    static constexpr double MaxCorrectionSeconds = 0.001;  // largest correction in one read

    double sampleRate = 44100;       // frames per second
    uint32_t frameCount = 0;         // length of the buffer: the position stops there
    double startLatencyFrames = 0;   // frames from start() to the first heard one, assumed until a report comes
    int64_t startNanoseconds = -1;   // monotonic time of start(); -1 while not playing
    int64_t reportNanoseconds = -1;  // latest report: when; -1 before the first
    double reportFrames = 0;         // latest report: the frame heard then
    int64_t readNanoseconds = -1;    // previous read: when; -1 before the first
    double readFrames = 0;           // previous read: the value handed out (fractional)

    void start(int64_t now) {
        startNanoseconds = now;
        reportNanoseconds = readNanoseconds = -1;
        reportFrames = readFrames = 0;
    }

    void report(int64_t now, double heardFrames) {
        reportNanoseconds = now;
        reportFrames = heardFrames;
    }

    uint32_t read(int64_t now) {
        if (startNanoseconds < 0) return 0;
        const double end = static_cast<double>(frameCount);
        double target = reportNanoseconds < 0
                            ? platform::framesIn(now - startNanoseconds, sampleRate) - startLatencyFrames
                            : reportFrames + platform::framesIn(now - reportNanoseconds, sampleRate);
        target = std::min(target, end);

        double value = 0;
        if (readNanoseconds < 0 || readFrames <= 0) {
            // Nothing heard yet: follow the device until its first frame comes out.
            value = std::max(0.0, target);
        } else {
            const double step = platform::framesIn(std::max<int64_t>(0, now - readNanoseconds), sampleRate);
            const double limit = std::min(step * MaxSlew, MaxCorrectionSeconds * sampleRate);
            const double predicted = readFrames + step;
            value = predicted + std::clamp(target - predicted, -limit, limit);
        }
        value = std::clamp(value, readFrames, end);
        readNanoseconds = now;
        readFrames = value;
        return static_cast<uint32_t>(value);
    }
};

}  // namespace platform::audio
