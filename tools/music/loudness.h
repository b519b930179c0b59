// Loudness as broadcast meters measure it (K-weighting, 400 ms blocks overlapping by 75 %, the
// absolute gate at -70 LUFS and the relative gate 10 LU below), so the renderer can meet a
// loudness target before the limiter and report per-section figures.
#pragma once

#include "tools/music/effects.h"

#include <cstddef>

namespace music {

// Integrated loudness (LUFS) of frames [begin, end); -inf when everything is gated away.
double integratedLoudness(const StereoBuffer& signal, float sampleRate, size_t begin, size_t end);

}  // namespace music
