/*
 * Filters both channels, collects their power in 100 ms quarters, joins these into overlapping
 * blocks and averages the blocks twice, the second time with a gate derived from the first
 * average. Averages are taken over power and turned into decibels last, since averaging decibels
 * would give another result. The filters start from zero at `begin`, so a section's figure does
 * not depend on what precedes it.
 */
#include "tools/music/loudness.h"

#include <cmath>
#include <limits>
#include <vector>

namespace music {
namespace {

// Needs one instance per channel and stage, since z1 and z2 carry that signal's history.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double process(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages (a high shelf for the head, a high-pass), designed for any rate.
void kWeighting(double rate, Biquad& shelf, Biquad& highPass) {
    constexpr double Pi = 3.14159265358979323846;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(Pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(Pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        // The numerator 1, -2, 1 sums to zero, so a constant offset dies away instead of counting
        // as loudness.
        highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
}

}  // namespace

double integratedLoudness(const StereoBuffer& signal, float sampleRate, size_t begin, size_t end) {
    Biquad shelf[2], highPass[2];
    for (int c = 0; c < 2; ++c) kWeighting(sampleRate, shelf[c], highPass[c]);
    const auto step = static_cast<size_t>(0.1 * sampleRate);  // 100 ms: a quarter block
    std::vector<double> quarters;                              // mean square of each 100 ms
    double accumulated = 0;
    size_t inQuarter = 0;
    for (size_t i = begin; i < end; ++i) {
        const double l = highPass[0].process(shelf[0].process(signal.left[i]));
        const double r = highPass[1].process(shelf[1].process(signal.right[i]));
        accumulated += l * l + r * r;
        if (++inQuarter == step) {
            quarters.push_back(accumulated / static_cast<double>(step));
            accumulated = 0;
            inQuarter = 0;
        }
    }
    std::vector<double> blocks;
    // Fewer than four quarters give no block and so -inf; ten quarters (1 s) give seven blocks. A
    // partial quarter at the end is dropped.
    for (size_t q = 3; q < quarters.size(); ++q) {
        blocks.push_back((quarters[q - 3] + quarters[q - 2] + quarters[q - 1] + quarters[q]) / 4.0);
    }
    auto loudness = [](double power) { return -0.691 + 10.0 * std::log10(power); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t count = 0;
        for (double b : blocks) {
            if (b > 0 && loudness(b) > gate) sum += b, ++count;
        }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0) return -std::numeric_limits<double>::infinity();
    // If the blocks above -70 average -20 LUFS, this pass keeps those above -30, so quiet passages
    // do not pull the figure down.
    const double relative = gatedMean(loudness(absolute) - 10.0);
    return relative > 0 ? loudness(relative) : -std::numeric_limits<double>::infinity();
}

}  // namespace music
