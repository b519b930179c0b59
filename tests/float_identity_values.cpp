// Prints the bits of many evaluation results (eases, two-key blends and splines of every value
// type) on a fixed table of pseudo-random inputs. Built twice, portably and with -mfma; the two
// outputs must be identical (fma_identity_test.sh).
#include "timeline/interpolate.h"
#include "timeline/timeline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

uint32_t state = 12345u;
float nextFloat(float low, float high) {  // deterministic, the same on every build
    state = state * 1664525u + 1013904223u;
    return low + (high - low) * static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}

void print(const float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        std::printf("%08x ", bits);
    }
    std::printf("\n");
}

void randomValue(int32_t type, float* out) {
    const int32_t n = timeline::floatsPerValue(type);
    for (int32_t i = 0; i < n; ++i) out[i] = nextFloat(-50.0f, 50.0f);
    if (type == timeline::Quat) {  // unit length, as the source checks
        float length = 0.0f;
        for (int32_t i = 0; i < 4; ++i) length += out[i] * out[i];
        length = __builtin_sqrtf(length);
        for (int32_t i = 0; i < 4; ++i) out[i] /= length;
    }
    if (type == timeline::Bool) out[0] = out[0] > 0.0f ? 1.0f : 0.0f;
}

}  // namespace

int main() {
    for (int32_t i = 0; i <= 1000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        float e[4] = {timeline::ease(x, false, false), timeline::ease(x, true, false), timeline::ease(x, false, true),
                      timeline::ease(x, true, true)};
        print(e, 4);
    }
    for (int32_t type = timeline::Float; type <= timeline::Bool; ++type) {
        for (int32_t round = 0; round < 200; ++round) {
            float p[4][4];
            for (float* v : p) randomValue(type, v);
            const float eased = nextFloat(0.0f, 1.0f);
            float out[4] = {};
            timeline::blendTwo(type, p[1], p[2], eased, out);
            print(out, timeline::floatsPerValue(type));
            timeline::blendSpline(type, p[0], p[1], p[2], p[3], eased, out);
            print(out, timeline::floatsPerValue(type));
            timeline::blendSpline(type, nullptr, p[1], p[2], nullptr, eased, out);
            print(out, timeline::floatsPerValue(type));
        }
    }
    return 0;
}
