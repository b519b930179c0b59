// The clock times the show report draws: the span at its base rate, and CueRate frames a second
// for CueWindowBeats either side of each cue, so that an offset at a cue is measured to within a
// frame of the display's rate. The windows' frames fall on the cue itself and on whole CueRate
// steps from it; base frames inside a window give way to them.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t CueRate = 60;            // frames per second around a cue
constexpr double CueWindowBeats = 0.6;     // either side; a little more than the offsets' search

// Sample frames of the music (at `sampleRate`) to draw for the span [from, to) seconds at `fps`,
// with the windows around `cues` (seconds), in increasing order and without repeats.
std::vector<int64_t> planFrames(double from, double to, int32_t fps, const std::vector<double>& cues,
                                int32_t sampleRate);
