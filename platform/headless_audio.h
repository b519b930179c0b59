// What only the headless audio backend offers: a virtual output device that plays nothing. Its
// position follows the monotonic clock from write() on, or is set by the caller (tests, the
// capture tool), which can also make it refuse to open like a machine without sound.
#pragma once

#include "platform/audio.h"

#include <cstdint>

namespace platform::headless::audio {

// Pins the position at `frames` (clamped to the prepared buffer) until followClock().
void setPosition(uint32_t frames);

// Lets the position run on with the monotonic clock from where it stands (the default).
void followClock();

// Makes every following open() fail with `reason`, like a machine without sound; null accepts
// again.
void refuseOpen(const char* reason);

// What the device was opened and prepared with, for tests: format {0, 0} when not open.
platform::audio::PcmFormat openedFormat();
uint32_t preparedFrames();
bool playing();  // write() was called since open()

}  // namespace platform::headless::audio
