// A small seeded generator: the same seed gives the same sequence everywhere, so a song renders to
// the same bytes on every run.
#pragma once

#include <cstdint>

namespace music {

struct Noise {
    uint64_t state;  // never 0

    explicit Noise(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    uint32_t nextBits() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 32);
    }
    // Uniform in [-1, 1).
    float next() { return static_cast<float>(static_cast<int32_t>(nextBits())) * (1.0f / 2147483648.0f); }
};

}  // namespace music
