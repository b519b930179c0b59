/*
 * Measures how loud a stereo buffer sounds, on the K-weighted scale of ITU-R BS.1770. Both public
 * functions stream their frames through kWeightedPower, which filters the channels and hands one
 * power value per frame to a callback. integratedLoudness gathers these into overlapping blocks
 * and gates out the quiet ones; spanLoudness takes a plain mean per span. Averages are formed on
 * power and turned into decibels last, and silence gives minus infinity.
 */
#include "tools/music/loudness.h"

#include <cmath>
#include <limits>
#include <vector>

namespace music {
namespace {

// Holds the history of one signal, so each channel needs its own instance. The coefficients have
// no defaults: kWeighting must set them before process runs.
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
        // The tangent makes up for the bilinear transform's frequency warping, so the corner stays
        // at f0 at any sample rate.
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
        // The weights 1, -2, 1 sum to zero, so a constant offset in the signal dies away.
        highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
}

// Feeds the K-weighted power (left² + right²) of each frame of [begin, end) to `take`.
template <typename Take>
void kWeightedPower(const StereoBuffer& signal, float sampleRate, size_t begin, size_t end, Take take) {
    // The filters start from silence at `begin`, so earlier frames have no influence on the
    // result.
    Biquad shelf[2], highPass[2];
    for (int c = 0; c < 2; ++c) kWeighting(sampleRate, shelf[c], highPass[c]);
    for (size_t i = begin; i < end; ++i) {
        const double l = highPass[0].process(shelf[0].process(signal.left[i]));
        const double r = highPass[1].process(shelf[1].process(signal.right[i]));
        take(l * l + r * r);
    }
}

double loudnessOf(double power) { return -0.691 + 10.0 * std::log10(power); }

}  // namespace

double integratedLoudness(const StereoBuffer& signal, float sampleRate, size_t begin, size_t end) {
    const auto step = static_cast<size_t>(0.1 * sampleRate);  // 100 ms: a quarter block
    std::vector<double> quarters;                              // mean square of each 100 ms
    double accumulated = 0;
    size_t inQuarter = 0;
    kWeightedPower(signal, sampleRate, begin, end, [&](double power) {
        accumulated += power;
        if (++inQuarter == step) {
            quarters.push_back(accumulated / static_cast<double>(step));
            accumulated = 0;
            inQuarter = 0;
        }
    });
    std::vector<double> blocks;
    // A block is four quarters, 400 ms, and starts 100 ms after the previous one: ten quarters
    // give seven blocks. Under 400 ms there are none, and the result is minus infinity.
    for (size_t q = 3; q < quarters.size(); ++q) {
        blocks.push_back((quarters[q - 3] + quarters[q - 2] + quarters[q - 1] + quarters[q]) / 4.0);
    }
    // Averages the power of the blocks louder than the gate; 0 means that none passed.
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t count = 0;
        for (double b : blocks) {
            if (b > 0 && loudnessOf(b) > gate) sum += b, ++count;
        }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0) return -std::numeric_limits<double>::infinity();
    // The second gate lies 10 dB below the mean of the first pass: a mean of -20 sets it at -30.
    const double relative = gatedMean(loudnessOf(absolute) - 10.0);
    return relative > 0 ? loudnessOf(relative) : -std::numeric_limits<double>::infinity();
}

// Bounds must rise strictly, since a span's length is a divisor. Three bounds give two values, and
// the filters run on across the inner one.
std::vector<double> spanLoudness(const StereoBuffer& signal, float sampleRate, const std::vector<size_t>& bounds) {
    std::vector<double> loudness;
    if (bounds.size() < 2) return loudness;
    size_t frame = bounds.front(), span = 1;
    double sum = 0;
    kWeightedPower(signal, sampleRate, bounds.front(), bounds.back(), [&](double power) {
        sum += power;
        // The increment makes `frame` the count of frames taken, so a span closes on its last
        // frame and its end bound is exclusive.
        if (++frame < bounds[span]) return;
        const size_t length = bounds[span] - bounds[span - 1];
        loudness.push_back(sum > 0 ? loudnessOf(sum / static_cast<double>(length))
                                                 : -std::numeric_limits<double>::infinity());
        sum = 0;
        ++span;
    });
    return loudness;
}

}  // namespace music
