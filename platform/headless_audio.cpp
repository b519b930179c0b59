// Headless audio: a virtual device that plays nothing. While it follows the clock, the listener
// "hears" frame (now − write time) × rate, with no latency; a pinned position stays put.
#include "platform/audio.h"
#include "platform/audio_transport.h"
#include "platform/played_frames.h"
#include "platform/headless_audio.h"

#include <algorithm>

namespace platform::audio {
namespace {

struct VirtualDevice {
    PcmFormat format{0, 0};        // as opened; {0, 0} while not open
    uint32_t frameCount = 0;       // frames in the prepared buffer
    bool playing = false;          // write() was called
    bool pinned = false;           // the caller set the position
    uint32_t pinnedFrames = 0;     // position while pinned
    int64_t originNanoseconds = 0; // monotonic time at which frame 0 was heard, while following the clock
    const char* refusal = nullptr; // open() fails with this, when set
    bool paused = false;           // pause(): the position is held at pausedFrames
    uint32_t pausedFrames = 0;
};

VirtualDevice device;


uint32_t followedPosition(int64_t now) {
    return platform::framesBetween(device.originNanoseconds, now, device.format.sampleRate, device.frameCount);
}

}  // namespace

bool open(const PcmFormat& format, std::string& error) {
    if (device.refusal) {
        error = device.refusal;
        return false;
    }
    const char* refusal = device.refusal;
    device = VirtualDevice{};
    device.refusal = refusal;
    device.format = format;
    return true;
}

void prepare(const int16_t* /*samples: nothing is played*/, uint32_t frameCount) { device.frameCount = frameCount; }

void write() {
    device.playing = true;
    device.originNanoseconds = platform::monotonicNanoseconds();
}

uint32_t position() {
    if (device.paused) return device.pausedFrames;
    if (!device.playing) return 0;
    if (device.pinned) return device.pinnedFrames;
    return followedPosition(platform::monotonicNanoseconds());
}

void close() {
    const char* refusal = device.refusal;
    device = VirtualDevice{};
    device.refusal = refusal;
}

const char* backendName() { return "headless (virtual device)"; }

}  // namespace platform::audio

namespace platform::audio {

void pause() {
    if (device.paused) return;
    device.pausedFrames = position();
    device.paused = true;
}

void resume() {
    if (!device.paused) return;
    device.paused = false;
    seek(device.pausedFrames);
}

bool paused() { return device.paused; }

void seek(uint32_t frame) {
    frame = std::min(frame, device.frameCount);
    if (device.paused) {
        device.pausedFrames = frame;
    } else if (device.pinned) {
        device.pinnedFrames = frame;
    } else {
        device.originNanoseconds =
            platform::monotonicNanoseconds() - static_cast<int64_t>(frame / static_cast<double>(device.format.sampleRate) * 1e9);
    }
}

}  // namespace platform::audio

namespace platform::headless::audio {

using platform::audio::device;

void setPosition(uint32_t frames) {
    device.pinned = true;
    device.pinnedFrames = std::min(frames, device.frameCount);
}

void followClock() {
    if (!device.pinned) return;
    device.pinned = false;
    device.originNanoseconds =
        platform::monotonicNanoseconds() - platform::nanosecondsOf(device.pinnedFrames, device.format.sampleRate);
}

void refuseOpen(const char* reason) { device.refusal = reason; }
platform::audio::PcmFormat openedFormat() { return device.format; }
uint32_t preparedFrames() { return device.frameCount; }
bool playing() { return device.playing; }

}  // namespace platform::headless::audio
