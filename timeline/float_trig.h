// Sine and two-argument arc tangent in single precision, the evaluation's own: the C runtimes'
// sinf and atan2f (glibc, the Windows one, the browser's) round a few results differently, and
// rotations blended by slerp would then differ by a unit in the last place between builds. These
// use only +, -, *, / and floor in the written order, so every build gets the same bits. Both are
// within 2 units in the last place of the exact result over the ranges slerp uses (tested).
#pragma once

#include <cmath>

namespace timeline {

// sin x for |x| up to a few hundred: x less the nearest multiple k of π/2, taken off in three
// parts (k times the first part is exact for |k| < 2^15), then the sine or cosine polynomial of
// the remainder (|r| ≤ π/4) by the quadrant k mod 4.
inline float sine(float x) {
    constexpr float TwoOverPi = 0.636619772f;
    constexpr float HalfPi1 = 1.5703125f;                      // 8 bits of π/2
    constexpr float HalfPi2 = 4.837512969970703125e-4f;        // the next bits
    constexpr float HalfPi3 = 7.54978995489188216e-8f;         // the rest
    const float k = std::floor(x * TwoOverPi + 0.5f);
    const float r = ((x - k * HalfPi1) - k * HalfPi2) - k * HalfPi3;
    const float z = r * r;
    const float s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
    const float c = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z -
                    0.5f * z + 1.0f;
    const int quadrant = static_cast<int>(k - 4.0f * std::floor(k * 0.25f));
    switch (quadrant) {
    case 0: return s;
    case 1: return c;
    case 2: return -s;
    default: return -c;
    }
}

// atan2(y, x) in (−π, π]: the angle of (x, y), from the arc tangent of |y / x| reduced to
// |t| ≤ tan(π/8) and its odd polynomial. The multiple of π/4 taken off is added back in two
// parts, the small one first.
inline float arcTangent2(float y, float x) {
    constexpr float HalfPi = 1.57079637f, HalfPiLow = -4.37113883e-8f;
    constexpr float QuarterPi = 0.785398185f, QuarterPiLow = -2.18556941e-8f;
    constexpr float Pi = 3.14159274f, PiLow = -8.74227766e-8f;
    if (x == 0.0f) {
        if (y == 0.0f) return 0.0f;
        return y > 0.0f ? HalfPi : -HalfPi;
    }
    float t = std::fabs(y / x);
    float high = 0.0f, low = 0.0f;
    if (t > 2.414213562f) {  // tan(3π/8)
        high = HalfPi;
        low = HalfPiLow;
        t = -1.0f / t;
    } else if (t > 0.414213562f) {  // tan(π/8)
        high = QuarterPi;
        low = QuarterPiLow;
        t = (t - 1.0f) / (t + 1.0f);
    }
    const float z = t * t;
    const float odd = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * t;
    float a = high + (t + (odd + low));
    if (x < 0.0f) a = (Pi - a) + PiLow;
    return y < 0.0f ? -a : a;
}

}  // namespace timeline
