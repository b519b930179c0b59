// Resonant state-variable filter (trapezoidal integration): stable under fast cutoff modulation,
// low-, band- and high-pass from one state. Set the cutoff per control block; step per sample.
// And a fixed biquad shelf for the master.
#pragma once

#include "tools/music/song.h"

#include <algorithm>
#include <cmath>

namespace music {

struct StateVariableFilter {
    FilterMode mode = FilterMode::Low;
    float a1 = 1, a2 = 0, a3 = 0;  // coefficients for the current cutoff
    float k = 2;                   // damping: 2 - 2·resonance
    float ic1 = 0, ic2 = 0;        // integrator states

    void set(float cutoffHz, float resonance, float sampleRate) {
        const float hz = std::clamp(cutoffHz, 10.0f, sampleRate * 0.45f);
        const float g = std::tan(3.14159265f * hz / sampleRate);
        k = 2.0f - 2.0f * std::clamp(resonance, 0.0f, 0.97f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    float process(float v0) {
        const float v3 = v0 - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        switch (mode) {
            case FilterMode::Low: return v2;
            case FilterMode::Band: return v1;
            case FilterMode::High: return v0 - k * v1 - v2;
            case FilterMode::Off: break;
        }
        return v0;
    }
};

// A second-order high shelf (bilinear transform, shelf slope 1): unity well below the corner,
// `db` at Nyquist, half of it (in dB) at the corner. Double precision: it runs over the whole mix.
struct HighShelf {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;  // transposed direct form II state

    void set(float cornerHz, float db, float sampleRate) {
        const double a = std::pow(10.0, db / 40.0);
        const double w = 2.0 * 3.14159265358979323846 * cornerHz / sampleRate;
        const double cosw = std::cos(w), sqrtA2Alpha = std::sqrt(a) * std::sin(w) * 1.41421356237309515;  // 2·√A·α
        const double a0 = (a + 1) - (a - 1) * cosw + sqrtA2Alpha;
        b0 = a * ((a + 1) + (a - 1) * cosw + sqrtA2Alpha) / a0;
        b1 = -2 * a * ((a - 1) + (a + 1) * cosw) / a0;
        b2 = a * ((a + 1) + (a - 1) * cosw - sqrtA2Alpha) / a0;
        a1 = 2 * ((a - 1) - (a + 1) * cosw) / a0;
        a2 = ((a + 1) - (a - 1) * cosw - sqrtA2Alpha) / a0;
    }

    float process(float x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }
};

}  // namespace music
