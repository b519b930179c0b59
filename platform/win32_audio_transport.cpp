// Pause and seek on waveOut. The device's own pause would keep its count but leave the smoothed
// position guessing across the silence, so both work like a fresh start: the block is taken back
// and, when playing goes on, a new one is queued from the frame that should be heard next.
#include "platform/audio_transport.h"
#include "platform/win32_wave_out.h"

#include <algorithm>

namespace platform::audio {

using wave_out::device;

namespace {

bool written() { return device.polled.startNanoseconds >= 0; }

}  // namespace

void pause() {
    if (device.paused) return;
    device.pausedFrames = wave_out::heardFrames();
    device.paused = true;
    wave_out::takeBlockBack();
}

void resume() {
    if (!device.paused) return;
    device.paused = false;
    wave_out::queueFrom(device.pausedFrames, written());
}

bool paused() { return device.paused; }

void seek(uint32_t frame) {
    frame = std::min(frame, device.frameCount);
    if (device.paused) {
        device.pausedFrames = frame;
    } else {
        wave_out::queueFrom(frame, written());
    }
}

}  // namespace platform::audio
