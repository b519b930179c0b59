/*
 * Lays the base frames first, leaving gaps at the cues, then fills the gaps from each cue
 * outwards, and puts the two sets in order by sorting.
 */
#include "report/report_plan.h"

#include "audio/clock.h"

#include <algorithm>
#include <cmath>

std::vector<int64_t> planFrames(double from, double to, int32_t fps, const std::vector<double>& cues,
                                int32_t sampleRate) {
    const double window = audio::secondsOfBeats(CueWindowBeats);
    // The small allowance keeps a frame that rounding puts just before `from`, and drops one just
    // before `to`.
    const auto inSpan = [&](double t) { return t >= from - 1e-9 && t < to - 1e-9; };
    const auto nearCue = [&](double t) {
        return std::any_of(cues.begin(), cues.end(), [&](double cue) { return std::abs(t - cue) <= window + 1e-9; });
    };
    std::vector<int64_t> samples;
    for (int64_t n = 0;; ++n) {
        const double t = from + static_cast<double>(n) / fps;
        if (!inSpan(t)) break;
        if (!nearCue(t)) samples.push_back(std::llround(t * sampleRate));
    }
    // A window of 0.3 s gives 18 steps, so 37 frames with the cue's own.
    const auto steps = static_cast<int64_t>(std::floor(window * CueRate + 1e-9));
    for (double cue : cues) {
        for (int64_t k = -steps; k <= steps; ++k) {
            const double t = cue + static_cast<double>(k) / CueRate;
            if (inSpan(t)) samples.push_back(std::llround(t * sampleRate));
        }
    }
    std::sort(samples.begin(), samples.end());
    samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
    return samples;
}
