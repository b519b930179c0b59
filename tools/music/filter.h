// Resonant state-variable filter (trapezoidal integration): stable under fast cutoff modulation,
// low-, band- and high-pass from one state. Set the cutoff per control block; step per sample.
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

}  // namespace music
