// Loudness as broadcast meters measure it (K-weighting, 400 ms blocks overlapping by 75 %, the
// absolute gate at -70 LUFS and the relative gate 10 LU below), so the renderer can meet a
// loudness target before the limiter and report per-section figures.
#pragma once

#include "tools/music/effects.h"

#include <cstddef>
#include <vector>

namespace music {

// Integrated loudness (LUFS) of frames [begin, end); -inf when everything is gated away.
double integratedLoudness(const StereoBuffer& signal, float sampleRate, size_t begin, size_t end);

// The K-weighted loudness (LUFS, ungated) of each span [bounds[i], bounds[i + 1]) of frames, the
// filters running on from one span into the next, as a meter reads a beat of a playing track;
// -inf for a silent span. Bounds rise strictly and end within the
// signal.
std::vector<double> spanLoudness(const StereoBuffer& signal, float sampleRate, const std::vector<size_t>& bounds);

}  // namespace music
