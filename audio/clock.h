// The demo clock's unit: MilliBeats, thousandths of a beat at the song's tempo.
#pragma once

#include "music_cues.h"  // written from content/music/song.txt

#include <cstdint>

namespace audio {

// The tempo has one home, the song: the clock and the music cannot disagree.
constexpr int32_t BeatsPerMinute = content::music_cues::BeatsPerMinute;

// The one conversion between beats and seconds of music, at the song's tempo.
constexpr double secondsOfBeats(double beats) { return beats * 60.0 / BeatsPerMinute; }
constexpr double beatsOfSeconds(double seconds) { return seconds * BeatsPerMinute / 60.0; }
constexpr double secondsOfMilliBeats(double milliBeats) { return milliBeats * 60.0 / (1000.0 * BeatsPerMinute); }

// Sample frames played → MilliBeats: in doubles and in this order, frames ÷ rate × tempo ÷ 60 ×
// 1000 + 0.5, then rounded to nearest with ties to even. The 0.5 makes the result floor + 1 for
// positions between whole MilliBeats (and n or n + 1 for a whole n, as n is even or odd); every
// time in the show was authored against exactly this rounding. The tempo is the song's; a test
// of the rounding gives the one its table was worked out at.
int32_t milliBeatsFromFrames(uint32_t frames, int32_t sampleRate, int32_t beatsPerMinute = BeatsPerMinute);

}  // namespace audio
