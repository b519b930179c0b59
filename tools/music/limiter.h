// True-peak measurement and a look-ahead limiter that holds the true peak at a ceiling.
//
// The limiter works on the whole song at once: it estimates each frame's true peak (4× oversampled),
// takes the gain each frame needs, spreads every reduction over the look-ahead window before it
// (a sliding minimum, then a moving average of the same length, so the gain is already low enough
// when the peak arrives) and lets it recover with the release time. Its output never exceeds the
// ceiling at the sample points and exceeds it between them only by the oversampling error.
#pragma once

#include "tools/music/effects.h"

#include <vector>

namespace music {

// Largest absolute value of the signal between and at its samples, estimated 4× oversampled.
std::vector<float> truePeakEnvelope(const std::vector<float>& samples);
float truePeak(const std::vector<float>& samples);

// Per frame the larger true peak of the two channels.
std::vector<float> stereoTruePeakEnvelope(const StereoBuffer& signal);

// Limits both channels together (the same gain, so the image does not move). `ceiling` is linear.
void limitTruePeak(StereoBuffer& signal, float ceiling, float lookaheadSeconds, float releaseSeconds, float sampleRate);

// The same for a signal that is `scale` times one whose stereo true-peak envelope is `peaks`.
void limitTruePeak(StereoBuffer& signal, const std::vector<float>& peaks, float scale, float ceiling,
                   float lookaheadSeconds, float releaseSeconds, float sampleRate);

}  // namespace music
