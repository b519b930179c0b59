// Renders a Score as stereo PCM with a handful of small synthesised instruments.
#pragma once

#include "tools/music/score.h"

#include <vector>

namespace music {

// Interleaved stereo frames in [-1, 1], scoreFrameCount(score) of them. The same score gives the
// same samples on every machine (the noise is a fixed sequence).
std::vector<float> renderScore(const Score& score);

}  // namespace music
