// The demo clock's unit: MilliBeats, thousandths of a beat at the song's tempo (125 beats per
// minute: 1000 MilliBeats last 480 ms).
#pragma once

#include "music_cues.h"  // written from content/music/song.txt

#include <cstdint>

namespace audio {

// The tempo has one home, the song: the clock and the music cannot disagree.
constexpr int32_t BeatsPerMinute = content::music_cues::BeatsPerMinute;

// Sample frames played → MilliBeats: in doubles and in this order, frames ÷ rate × 125 ÷ 60 ×
// 1000 + 0.5, then rounded to nearest with ties to even. The 0.5 makes the result floor + 1 for
// positions between whole MilliBeats (and n or n + 1 for a whole n, as n is even or odd); every
// time in the show was authored against exactly this rounding.
int32_t milliBeatsFromFrames(uint32_t frames, int32_t sampleRate);

}  // namespace audio
