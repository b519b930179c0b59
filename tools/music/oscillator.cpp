/*
 * Sums sine harmonics into single-cycle tables once per sample rate, then plays them by stepping a
 * phase through a table. wavetables builds and keeps the tables, and an Oscillator only points
 * into them. Its tables pointer has to be set before setFrequency, which chooses the table and
 * step that next uses. A frequency without a table gives silence while the phase keeps moving.
 */
#include "tools/music/oscillator.h"

#include <cmath>
#include <map>
#include <memory>

namespace music {
namespace {

constexpr double LowestTop = 20.0;   // Hz served by the first table
constexpr int32_t TablesPerOctave = 4;

// harmonic(k) → amplitude of sin(2πk·t), 0 for absent harmonics.
template <typename Amplitude>
std::vector<std::vector<float>> buildTables(double sampleRate, const std::vector<float>& sine, Amplitude amplitude) {
    std::vector<std::vector<float>> tables;
    for (int32_t index = 0;; ++index) {
        // At 44100 Hz, index 18 has a top of about 452.5 Hz and gets 48 harmonics, the last near
        // 21.7 kHz.
        const double top = LowestTop * std::pow(2.0, static_cast<double>(index) / TablesPerOctave);
        const auto harmonics = std::min<int64_t>(WavetableSize / 2 - 1, static_cast<int64_t>(sampleRate / 2 / top));
        if (harmonics < 1) break;
        std::vector<double> sum(WavetableSize, 0.0);
        for (int64_t k = 1; k <= harmonics; ++k) {
            const double a = amplitude(k);
            if (a == 0) continue;
            for (int32_t n = 0; n < WavetableSize; ++n) {
                sum[static_cast<size_t>(n)] += a * sine[static_cast<size_t>((k * n) % WavetableSize)];
            }
        }
        std::vector<float> table(WavetableSize + 1);
        for (int32_t n = 0; n < WavetableSize; ++n) table[static_cast<size_t>(n)] = static_cast<float>(sum[static_cast<size_t>(n)]);
        // Repeats the first sample so that lookup can interpolate after the last one without
        // wrapping.
        table[WavetableSize] = table[0];
        tables.push_back(std::move(table));
    }
    return tables;
}

Wavetables buildWavetables(double sampleRate) {
    constexpr double Pi = 3.14159265358979323846;
    Wavetables w;
    w.sampleRate = sampleRate;
    w.sine.resize(WavetableSize + 1);
    for (int32_t n = 0; n <= WavetableSize; ++n) {
        w.sine[static_cast<size_t>(n)] = static_cast<float>(std::sin(2 * Pi * n / WavetableSize));
    }
    w.saw = buildTables(sampleRate, w.sine, [](int64_t k) { return (k % 2 ? 2.0 : -2.0) / (Pi * static_cast<double>(k)); });
    w.square = buildTables(sampleRate, w.sine, [](int64_t k) { return k % 2 ? 4.0 / (Pi * static_cast<double>(k)) : 0.0; });
    w.triangle = buildTables(sampleRate, w.sine, [](int64_t k) {
        if (k % 2 == 0) return 0.0;
        return ((k / 2) % 2 ? -8.0 : 8.0) / (Pi * Pi * static_cast<double>(k * k));
    });
    return w;
}

// phase must lie in [0, 1), so that i + 1 reaches at most the extra sample at WavetableSize.
float lookup(const float* table, double phase) {
    const double position = phase * WavetableSize;
    const auto i = static_cast<int32_t>(position);
    const auto f = static_cast<float>(position - i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

}  // namespace

const Wavetables& wavetables(double sampleRate) {
    static std::map<double, std::unique_ptr<Wavetables>> built;
    // The tables sit behind a pointer and are never dropped, so the addresses oscillators hold
    // stay valid as more rates are added.
    std::unique_ptr<Wavetables>& entry = built[sampleRate];
    if (!entry) entry = std::make_unique<Wavetables>(buildWavetables(sampleRate));
    return *entry;
}

void Oscillator::setFrequency(double hz) {
    increment = hz / tables->sampleRate;
    table = nullptr;
    pulseTable = nullptr;
    if (hz <= 0 || hz >= tables->sampleRate / 2) return;
    if (wave == Wave::Sine) {
        table = tables->sine.data();
        return;
    }
    // Rounds up to a table whose top is at or above hz: 440 Hz gives 17.84, so index 18. Below 20
    // Hz the index stays at 0.
    const auto index = static_cast<size_t>(std::max(0.0, std::ceil(TablesPerOctave * std::log2(hz / LowestTop))));
    const std::vector<std::vector<float>>& set =
        wave == Wave::Square ? tables->square : wave == Wave::Triangle ? tables->triangle : tables->saw;
    // Between the last top and Nyquist there is no table; at 44100 Hz that means silence above
    // 20480 Hz.
    if (index >= set.size()) return;
    table = set[index].data();
    if (wave == Wave::Pulse) pulseTable = table;
}

float Oscillator::next() {
    float v = 0;
    if (table) {
        v = lookup(table, phase);
        if (pulseTable) {
            // The difference of two saws a duty cycle apart is a pulse with the same band limit.
            double shifted = phase + duty;
            // With a duty of 0.25 the saws differ by 1.5 or -0.5, so the halved result sits at
            // 0.75 or -0.25 and averages zero.
            if (shifted >= 1) shifted -= 1;
            v = 0.5f * (v - lookup(pulseTable, shifted));
        }
    }
    phase += increment;
    if (phase >= 1) phase -= std::floor(phase);
    return v;
}

}  // namespace music
