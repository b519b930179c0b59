// The waveOut device record, shared by the backend's two files only: win32_audio.cpp (what every
// program uses) and win32_audio_transport.cpp (pause and seek, linked only by the programs that
// call them).
//
// The device plays one block: the prepared buffer from `startFrame` to its end. The demo's block
// starts at frame 0; a seek or a resume queues a new block from the wanted frame, and the heard
// position counts from there.
#pragma once

#include "platform/polled_position.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

namespace platform::audio::wave_out {

struct Device {
    HWAVEOUT handle = nullptr;         // null while not open
    WAVEHDR header{};                  // the queued block; stays at this address while the device has it
    bool prepared = false;             // waveOutPrepareHeader succeeded for `header`
    const int16_t* samples = nullptr;  // the prepared buffer, owned by the caller
    uint32_t bytesPerFrame = 0;        // 2 × channel count
    uint32_t frameCount = 0;           // frames in the prepared buffer
    uint32_t startFrame = 0;           // the buffer's frame the queued block starts with
    PolledPosition polled;             // what the listener hears of the block, from the device's counts
    bool paused = false;               // pause(): nothing queued, the position held at pausedFrames
    uint32_t pausedFrames = 0;         // the held position (frames of the buffer)
};

extern Device device;

// Stops the device and takes its block back; it may queue a new one afterwards.
void takeBlockBack();

// Readies the block from `frame` (clamped to the buffer) on; `play` also queues it and restarts the
// heard position there, as write() does.
void queueFrom(uint32_t frame, bool play);

// Frames of the buffer heard so far: startFrame plus what the block has played.
uint32_t heardFrames();

}  // namespace platform::audio::wave_out
