// Windows audio with waveOut: the whole music is one prepared block that the default device plays
// once. There is no callback; every read asks the device how many sample frames it has played and
// smooths that coarse count into the monotonic clock (polled_position.h).
#include "platform/audio.h"
#include "platform/played_frames.h"
#include "platform/win32_wave_out.h"

#include <algorithm>

namespace platform::audio {
namespace wave_out {

Device device;

namespace {

std::string waveOutFailure(MMRESULT result) {
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR) text[0] = '\0';
    return std::string("the default audio device did not open (waveOut: ") + (text[0] ? text : "unknown error") + ")";
}

// The device's own count of frames played of the queued block, within 0 … its length.
uint32_t devicePosition() {
    const uint32_t blockFrames = device.frameCount - device.startFrame;
    if (device.header.dwFlags & WHDR_DONE) return blockFrames;
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device.handle, &time, sizeof time) != MMSYSERR_NOERROR) return device.polled.deviceFrames;
    uint32_t frames = device.polled.deviceFrames;
    // A driver that cannot count samples answers in the unit it can.
    if (time.wType == TIME_SAMPLES) frames = time.u.sample;
    if (time.wType == TIME_BYTES) frames = time.u.cb / device.bytesPerFrame;
    return std::min(frames, blockFrames);
}

}  // namespace

void takeBlockBack() {
    if (!device.handle) return;
    // Marks the block done and sets the device's count back to 0.
    waveOutReset(device.handle);
    if (device.prepared) waveOutUnprepareHeader(device.handle, &device.header, sizeof device.header);
    device.prepared = false;
}

void queueFrom(uint32_t frame, bool play) {
    takeBlockBack();
    device.startFrame = std::min(frame, device.frameCount);
    const uint32_t frames = device.frameCount - device.startFrame;
    device.header = WAVEHDR{};
    device.header.lpData = const_cast<LPSTR>(reinterpret_cast<const char*>(device.samples)) +
                           static_cast<size_t>(device.startFrame) * device.bytesPerFrame;
    device.header.dwBufferLength = frames * device.bytesPerFrame;
    device.polled.heard.frameCount = frames;
    device.prepared = device.handle && frames > 0 &&
                      waveOutPrepareHeader(device.handle, &device.header, sizeof device.header) == MMSYSERR_NOERROR;
    if (!play) return;
    device.polled.start(platform::monotonicNanoseconds());
    if (device.prepared) waveOutWrite(device.handle, &device.header, sizeof device.header);
}

uint32_t heardFrames() {
    if (device.polled.startNanoseconds < 0) return device.startFrame;
    const int64_t now = platform::monotonicNanoseconds();
    const uint32_t counted = device.polled.read(now, devicePosition());
    // Some drivers count what they have taken, a buffer ahead of the speakers (wine's, at once
    // after a block is queued); nobody has heard more than the time since the block was queued,
    // so a seek reads its own frame and runs on from there at the pace of the clock.
    const uint32_t elapsed = platform::framesBetween(device.polled.startNanoseconds, now,
                                                     static_cast<int32_t>(device.polled.heard.sampleRate),
                                                     device.frameCount - device.startFrame);
    return device.startFrame + std::min(counted, elapsed);
}

}  // namespace wave_out

using wave_out::device;

bool open(const PcmFormat& format, std::string& error) {
    device = wave_out::Device{};
    if (waveOutGetNumDevs() == 0) {
        error = "there is no audio output device";
        return false;
    }
    device.bytesPerFrame = 2 * static_cast<uint32_t>(format.channelCount);
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channelCount);
    wave.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    wave.nAvgBytesPerSec = static_cast<DWORD>(format.sampleRate) * device.bytesPerFrame;
    wave.nBlockAlign = static_cast<WORD>(device.bytesPerFrame);
    wave.wBitsPerSample = 16;
    wave.cbSize = 0;
    const MMRESULT result = waveOutOpen(&device.handle, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        device.handle = nullptr;
        error = wave_out::waveOutFailure(result);
        return false;
    }
    device.polled.heard.sampleRate = format.sampleRate;
    return true;
}

void prepare(const int16_t* samples, uint32_t frameCount) {
    device.samples = samples;
    device.frameCount = frameCount;
    wave_out::queueFrom(0, false);
}

void write() {
    device.polled.start(platform::monotonicNanoseconds());
    if (device.prepared) waveOutWrite(device.handle, &device.header, sizeof device.header);
}

uint32_t position() { return device.paused ? device.pausedFrames : wave_out::heardFrames(); }

void close() {
    wave_out::takeBlockBack();
    if (device.handle) waveOutClose(device.handle);
    device = wave_out::Device{};
}

const char* backendName() { return "Windows (waveOut)"; }

}  // namespace platform::audio
