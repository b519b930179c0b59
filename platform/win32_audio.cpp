// Windows audio with waveOut: the whole music is one prepared block that the default device plays
// once. There is no callback; every read asks the device how many sample frames it has played and
// smooths that coarse count into the monotonic clock (polled_position.h).
#include "platform/audio.h"
#include "platform/monotonic_clock.h"
#include "platform/polled_position.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

namespace platform::audio {
namespace {

struct WaveOutDevice {
    HWAVEOUT handle = nullptr;     // null while not open
    WAVEHDR header{};              // the one block; stays at this address from prepare to close
    bool prepared = false;         // waveOutPrepareHeader succeeded
    uint32_t bytesPerFrame = 0;    // 2 × channel count
    uint32_t frameCount = 0;       // frames in the prepared block
    PolledPosition polled;         // what the listener hears, from the device's counts
};

WaveOutDevice device;

std::string waveOutFailure(MMRESULT result) {
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR) text[0] = '\0';
    return std::string("the default audio device did not open (waveOut: ") + (text[0] ? text : "unknown error") + ")";
}

// The device's own count of frames played, within 0 … frameCount.
uint32_t devicePosition() {
    if (device.header.dwFlags & WHDR_DONE) return device.frameCount;
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device.handle, &time, sizeof time) != MMSYSERR_NOERROR) return device.polled.deviceFrames;
    uint32_t frames = device.polled.deviceFrames;
    // A driver that cannot count samples answers in the unit it can.
    if (time.wType == TIME_SAMPLES) frames = time.u.sample;
    if (time.wType == TIME_BYTES) frames = time.u.cb / device.bytesPerFrame;
    return std::min(frames, device.frameCount);
}

}  // namespace

bool open(const PcmFormat& format, std::string& error) {
    device = WaveOutDevice{};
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
        error = waveOutFailure(result);
        return false;
    }
    device.polled.heard.sampleRate = format.sampleRate;
    return true;
}

void prepare(const int16_t* samples, uint32_t frameCount) {
    device.frameCount = frameCount;
    device.polled.heard.frameCount = frameCount;
    device.header = WAVEHDR{};
    device.header.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(samples));
    device.header.dwBufferLength = frameCount * device.bytesPerFrame;
    device.prepared = waveOutPrepareHeader(device.handle, &device.header, sizeof device.header) == MMSYSERR_NOERROR;
}

void write() {
    device.polled.start(platform::monotonicNanoseconds());
    if (device.prepared) waveOutWrite(device.handle, &device.header, sizeof device.header);
}

uint32_t position() {
    if (device.polled.startNanoseconds < 0) return 0;
    return device.polled.read(platform::monotonicNanoseconds(), devicePosition());
}

void close() {
    if (device.handle) {
        waveOutReset(device.handle);
        if (device.prepared) waveOutUnprepareHeader(device.handle, &device.header, sizeof device.header);
        waveOutClose(device.handle);
    }
    device = WaveOutDevice{};
}

const char* backendName() { return "Windows (waveOut)"; }

}  // namespace platform::audio
