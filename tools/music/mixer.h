// The whole song through the mixer: every instrument on its own bus (gain ramps, sidechain
// ducking), the delay and reverb sends, the DC blocker and the gaps of the cuts, the master (filter
// and gain ramps, high shelf), then the level that meets the loudness target and the true-peak
// limiter.
#pragma once

#include "tools/music/effects.h"
#include "tools/music/song.h"

namespace music {

struct MixReport {
    double loudness = 0;   // integrated loudness of the result (LUFS)
    double makeUp = 0;     // gain applied before the limiter to meet the target (dB)
    double truePeak = 0;   // of the result (dBTP, 4× oversampled estimate)
};

// songFrameCount(song) stereo frames, true peak at most the song's ceiling.
StereoBuffer renderSong(const Song& song, MixReport& report);

}  // namespace music
