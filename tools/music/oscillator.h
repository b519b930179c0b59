// Band-limited oscillators: single-cycle wavetables built from their Fourier series, one table per
// quarter octave, each holding only the harmonics that stay below Nyquist for the highest
// fundamental it serves. A note therefore never folds energy back below Nyquist, however high it
// is; at the bottom of each quarter octave the top harmonic still reaches 84 % of Nyquist.
#pragma once

#include "tools/music/song.h"

#include <cstdint>
#include <vector>

namespace music {

constexpr int32_t WavetableSize = 2048;  // samples per cycle

struct Wavetables {
    double sampleRate = 44100;                // frames per second the tables are cut for
    std::vector<std::vector<float>> saw;      // per quarter octave: WavetableSize + 1 samples
    std::vector<std::vector<float>> square;
    std::vector<std::vector<float>> triangle;
    std::vector<float> sine;                  // WavetableSize + 1 samples
};

// The tables for `sampleRate`, built on first use.
const Wavetables& wavetables(double sampleRate);

// One oscillator: phase in cycles, stepped per sample. setFrequency picks the table; call it
// whenever the pitch moves (once per control block is enough).
struct Oscillator {
    const Wavetables* tables = nullptr;
    Wave wave = Wave::Saw;
    float duty = 0.5f;                      // pulse width of Wave::Pulse
    double phase = 0;                       // cycles, 0 .. 1
    double increment = 0;                   // cycles per sample
    const float* table = nullptr;           // table for the current frequency; null: silent
    const float* pulseTable = nullptr;      // the saw table Wave::Pulse subtracts from itself

    void setFrequency(double hz);
    float next();
};

}  // namespace music
