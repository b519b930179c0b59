// What only the headless backend offers: the screen is an sRGB render target of its own, so
// tests and the capture tool can read each presented frame and inject Escape.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::headless {

// The last presented frame: 8-bit sRGB RGBA, rows bottom-up as GL reads them.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    int64_t index = -1;  // number of presents before this one; -1 before the first
    std::vector<uint8_t> rgba;
};

const Frame& lastFrame();

// Escape as a key: a press is reported by the next pump; a held key by every pump until released.
void pressEscape();
void setEscapeDown(bool down);

// The recording mode, for tests of the order of work: every pump, present and sleep is written
// down, and sleeping advances a virtual clock (nowMilliseconds) instead of waiting, so a padded
// pause costs no time.
enum class Call : uint8_t {
    Pump,     // value: 1 go on, 0 Escape
    Present,  // value: what the present note answered for the frame (0 without a note)
    Sleep,    // value: milliseconds
};
struct RecordedCall {
    Call call;
    int32_t value;
    bool operator==(const RecordedCall&) const = default;
};

// Starts a fresh record (and drops the previous one's present note). Escape is scripted with
// pressEscape, e.g. from the present note.
void startRecording();
void stopRecording();
const std::vector<RecordedCall>& recordedCalls();

// The longest time between two pumps while recording (milliseconds of the monotonic clock): how
// long the window would have left the desktop and Escape unanswered.
int64_t longestPumpGapMilliseconds();

// Called with every presented frame while recording; its answer is kept as the Present's value.
void setPresentNote(std::function<int32_t(const Frame&)> note);

}  // namespace platform::headless
