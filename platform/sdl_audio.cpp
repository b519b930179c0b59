// Desktop audio on SDL2: the default output device pulls the one buffer through a callback on
// SDL's audio thread; SDL converts to whatever format the device really runs at.
#include "platform/audio.h"
#include "platform/audio_transport.h"
#include "platform/played_frames.h"
#include "platform/heard_position.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform::audio {
namespace {

constexpr Uint16 DeviceBufferFrames = 1024;  // about 23 ms at 44100 Hz

struct DesktopAudio {
    SDL_AudioDeviceID device = 0;      // 0 while not open
    uint32_t bytesPerFrame = 0;        // 2 × channel count
    double bufferFrames = 0;           // frames per device buffer, as obtained
    const int16_t* samples = nullptr;  // the prepared buffer, owned by the caller
    uint32_t frameCount = 0;           // frames in the prepared buffer
    uint64_t framesHanded = 0;         // frames given to SDL so far, the silence after the end included
    HeardPosition heard;               // what the listener hears, from the callbacks' reports
    uint32_t seekFrames = 0;           // frame the heard position counts from, after a seek
    bool paused = false;               // pause(): the device is silent and the position held
    uint32_t pausedFrames = 0;         // the held position
};

DesktopAudio desktop;


// Runs on SDL's audio thread with the device lock held.
void SDLCALL fillDeviceBuffer(void*, Uint8* stream, int length) {
    // Output latency: SDL asks for the next buffer while the one it took last time is still
    // playing, so at this moment the listener hears the first frame of that previous buffer,
    // one device buffer behind everything handed over so far. Until the first report the
    // position assumes the same one-buffer delay from write() on (see open()).
    desktop.heard.report(platform::monotonicNanoseconds(), static_cast<double>(desktop.framesHanded - desktop.seekFrames) - desktop.bufferFrames);

    const uint32_t frames = static_cast<uint32_t>(length) / desktop.bytesPerFrame;
    const uint64_t left = desktop.framesHanded < desktop.frameCount ? desktop.frameCount - desktop.framesHanded : 0;
    const uint32_t copied = static_cast<uint32_t>(std::min<uint64_t>(frames, left));
    const size_t copiedBytes = static_cast<size_t>(copied) * desktop.bytesPerFrame;
    if (copied > 0) {
        std::memcpy(stream, reinterpret_cast<const Uint8*>(desktop.samples) + desktop.framesHanded * desktop.bytesPerFrame,
                    copiedBytes);
    }
    std::memset(stream + copiedBytes, 0, static_cast<size_t>(length) - copiedBytes);
    desktop.framesHanded += frames;
}

// Some drivers' libraries (alsa-lib on a machine without a sound card) print pages of their own
// diagnostics on stderr while SDL probes them; the caller reports a failure in one sentence, so
// their output is held back while the device opens. Answers what restoreStderr needs.
int holdBackStderr() {
#if defined(__unix__)
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        ::close(null);
    }
    return saved;
#else
    return -1;
#endif
}

void restoreStderr(int saved) {
#if defined(__unix__)
    if (saved < 0) return;
    dup2(saved, STDERR_FILENO);
    ::close(saved);
#else
    (void)saved;
#endif
}

const char* driverName() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "no";
}

bool openDevice(const PcmFormat& format, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio driver could start (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = format.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channelCount);
    want.samples = DeviceBufferFrames;
    want.callback = &fillDeviceBuffer;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts, so the callback always sees the stream's own format.
    desktop.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (desktop.device == 0) {
        error = std::string("the default audio device did not open (SDL ") + driverName() + " driver: " + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    desktop.bytesPerFrame = 2 * static_cast<uint32_t>(format.channelCount);
    desktop.bufferFrames = have.samples;
    desktop.heard = HeardPosition{};
    desktop.heard.sampleRate = format.sampleRate;
    desktop.heard.startLatencyFrames = have.samples;
    return true;
}

}  // namespace

bool open(const PcmFormat& format, std::string& error) {
    const int heldStderr = holdBackStderr();
    const bool ready = openDevice(format, error);
    restoreStderr(heldStderr);
    return ready;
}

void prepare(const int16_t* samples, uint32_t frameCount) {
    SDL_LockAudioDevice(desktop.device);
    desktop.samples = samples;
    desktop.frameCount = frameCount;
    desktop.framesHanded = 0;
    desktop.heard.frameCount = frameCount;
    SDL_UnlockAudioDevice(desktop.device);
}

void write() {
    SDL_LockAudioDevice(desktop.device);
    desktop.heard.start(platform::monotonicNanoseconds());
    SDL_UnlockAudioDevice(desktop.device);
    SDL_PauseAudioDevice(desktop.device, 0);
}

uint32_t position() {
    SDL_LockAudioDevice(desktop.device);
    uint32_t frames = desktop.paused ? desktop.pausedFrames
                                     : desktop.seekFrames + desktop.heard.read(platform::monotonicNanoseconds());
    SDL_UnlockAudioDevice(desktop.device);
    return frames;
}

void close() {
    if (desktop.device != 0) {
        SDL_CloseAudioDevice(desktop.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    desktop = DesktopAudio{};
}

const char* backendName() { return "desktop (SDL2)"; }

}  // namespace platform::audio

namespace platform::audio {
namespace {

// Hands out frames from `frame` on and counts what is heard from there; with the device lock held.
void restartAt(uint32_t frame) {
    frame = std::min(frame, desktop.frameCount);
    desktop.framesHanded = frame;
    desktop.seekFrames = frame;
    desktop.heard.frameCount = desktop.frameCount - frame;
    if (desktop.heard.startNanoseconds >= 0) desktop.heard.start(platform::monotonicNanoseconds());
}

}  // namespace

void pause() {
    SDL_LockAudioDevice(desktop.device);
    const bool playing = !desktop.paused;
    if (playing) {
        desktop.pausedFrames = desktop.seekFrames + desktop.heard.read(platform::monotonicNanoseconds());
        desktop.paused = true;
    }
    SDL_UnlockAudioDevice(desktop.device);
    if (playing) SDL_PauseAudioDevice(desktop.device, 1);
}

void resume() {
    SDL_LockAudioDevice(desktop.device);
    const bool wasPaused = desktop.paused;
    const bool written = desktop.heard.startNanoseconds >= 0;
    if (wasPaused) {
        desktop.paused = false;
        restartAt(desktop.pausedFrames);
    }
    SDL_UnlockAudioDevice(desktop.device);
    if (wasPaused && written) SDL_PauseAudioDevice(desktop.device, 0);
}

bool paused() { return desktop.paused; }

void seek(uint32_t frame) {
    SDL_LockAudioDevice(desktop.device);
    if (desktop.paused) {
        desktop.pausedFrames = std::min(frame, desktop.frameCount);
    } else {
        restartAt(frame);
    }
    SDL_UnlockAudioDevice(desktop.device);
}

}  // namespace platform::audio
