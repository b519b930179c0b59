// Playback of the decoded music as one buffer that plays once, and the demo clock read from it.
// The clock is what the listener hears: the output device's position in sample frames, in
// MilliBeats. Without a device the show still has to run and end on time, so the clock then
// follows the monotonic clock from the start of playback, in silence.
#pragma once

#include "audio/music.h"

#include <cstdint>
#include <string>

namespace audio {

struct Playback {
    const Music* music = nullptr;         // what plays; set by openPlayback
    bool silent = false;                  // no device: the clock follows the monotonic clock
    int64_t silentStartNanoseconds = -1;  // monotonic time of startPlayback when silent; -1 before
    bool paused = false;                  // pausePlayback: the position is held
    uint32_t silentPausedFrames = 0;      // the held position when silent
};

// Opens the default output device with the music's format and prepares its one buffer; nothing
// is heard yet. When no device opens, answers false with one sentence in `warning` and the
// playback goes silent: everything else works the same.
bool openPlayback(Playback& playback, const Music& music, std::string& warning);

// Starts the music, once.
void startPlayback(Playback& playback);

// Sample frames heard so far: 0 before startPlayback, the music's frame count once it is over.
uint32_t playedFrames(const Playback& playback);

// The demo clock in MilliBeats.
int32_t readClock(const Playback& playback);

// Transport for interactive playing (the demo plays straight through): hold the music and its
// position, play on from there, or move to a sample frame (clamped to the music). They act on
// started playback, silent or not.
void pausePlayback(Playback& playback);
void resumePlayback(Playback& playback);
void seekPlayback(Playback& playback, uint32_t frame);

// The sample frame whose clock reading is `milliBeats` (MilliBeats, 0 … the music's length),
// or the nearest frame below when none reads exactly that.
uint32_t frameAtClock(int32_t milliBeats, int32_t sampleRate);

// Stops the device. The demo leaves this to the end of the process; tests call it.
void closePlayback(Playback& playback);

}  // namespace audio
