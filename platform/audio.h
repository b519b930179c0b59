// The audio half of the platform layer: one output device that plays one prepared buffer of
// signed 16-bit interleaved PCM once, from start to end, and tells how much of it the listener
// has heard. One backend per file: sdl_audio.cpp (desktop), headless_audio.cpp (tests, capture).
// Like the window, the device is the process's single one.
#pragma once

#include <cstdint>
#include <string>

namespace platform::audio {

struct PcmFormat {
    int32_t sampleRate;    // sample frames per second
    int32_t channelCount;  // interleaved signed 16-bit samples per frame
};

// Opens the default output device for `format`. Answers false with one sentence in `error`
// saying what failed; nothing is heard either way until write().
bool open(const PcmFormat& format, std::string& error);

// Hands the device the one buffer it will play: frameCount frames of the opened format. The
// samples must stay where they are until close() (the demo keeps them for the whole run).
void prepare(const int16_t* samples, uint32_t frameCount);

// Starts playing the prepared buffer, once. Called at most once per open.
void write();

// Sample frames the listener has heard so far: 0 until write() and until the first frame comes
// out of the speakers, frameCount once all of it has. Never decreases, and between two reads it
// advances by the wall-clock time between them, give or take a small correction.
uint32_t position();

// Stops the device; the demo leaves this to the end of the process.
void close();

// Name of the audio backend, for messages.
const char* backendName();

}  // namespace platform::audio
