/*
 * Renders a step-sequenced score into interleaved stereo floats. For each voice, renderScore walks
 * the steps between its two beats, has renderHit synthesise every sounding step into a reused mono
 * buffer, and adds that to the left and right sums with the instrument's gains. One noise
 * generator runs through the whole score, so the order of voices and steps decides which noise
 * each drum hit gets. The sums are limited only after every voice is in.
 */
#include "tools/music/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace music {
namespace {

constexpr double Pi = 3.14159265358979323846;

struct Sound {
    double seconds;  // how long one hit rings
    double left;     // gain into the left channel
    double right;    // gain into the right channel
};

// Indexed by Instrument.
constexpr Sound Sounds[] = {
    {0.45, 0.9, 0.9},   // kick
    {0.30, 0.5, 0.45},  // snare
    {0.09, 0.12, 0.2},  // hat
    {0.0, 0.45, 0.45},  // bass: rings for its step
    {0.0, 0.2, 0.13},   // lead: rings for its step
};

double noteFrequency(int32_t note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Noise {
    uint32_t state = 0x12345678u;
    // The state wraps modulo 2^32, which unsigned arithmetic guarantees. The top 24 bits are
    // scaled to -1 up to just below 1.
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// One hit of `instrument`, `seconds` long, at sample rate `rate`, added to the mono `out`.
void renderHit(Instrument instrument, int32_t note, double seconds, double rate, Noise& noise, std::vector<double>& out) {
    const size_t count = static_cast<size_t>(seconds * rate);
    out.assign(count, 0.0);
    // The phase counts radians for kick and snare but whole cycles for bass and lead.
    double phase = 0, low = 0, previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fadeOut = std::min(1.0, (seconds - t) * 200.0);  // no click at the end
        double v = 0;
        switch (instrument) {
            case Instrument::Kick: {
                // The pitch falls from 155 Hz towards 45 Hz. Adding up the phase sample by sample
                // keeps the wave continuous while the frequency moves.
                phase += 2 * Pi * (45.0 + 110.0 * std::exp(-t * 28.0)) / rate;
                v = std::sin(phase) * std::exp(-t * 7.0);
                break;
            }
            case Instrument::Snare: {
                phase += 2 * Pi * 185.0 / rate;
                v = 0.6 * noise.next() * std::exp(-t * 16.0) + 0.5 * std::sin(phase) * std::exp(-t * 30.0);
                break;
            }
            case Instrument::Hat: {
                const double n = noise.next();
                v = (n - previous) * 0.5 * std::exp(-t * 55.0);  // differencing leaves the hiss
                previous = n;
                break;
            }
            case Instrument::Bass: {
                phase += noteFrequency(note) / rate;
                const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
                const double cutoff = 120.0 + 900.0 * std::exp(-t * 9.0);
                // A one-pole low-pass whose cutoff falls from 1020 Hz towards 120 Hz. The
                // coefficient stays between 0 and 1, so the filter cannot run away.
                low += (saw - low) * (1.0 - std::exp(-2 * Pi * cutoff / rate));
                v = low * std::min(1.0, t * 400.0);
                break;
            }
            case Instrument::Lead: {
                phase += noteFrequency(note) / rate;
                const double f = phase - std::floor(phase);
                const double triangle = 4.0 * std::abs(f - 0.5) - 1.0;
                const double square = f < 0.3 ? 1.0 : -1.0;
                v = (0.7 * triangle + 0.3 * square) * std::exp(-t * 6.0) * std::min(1.0, t * 300.0);
                break;
            }
        }
        out[i] = v * fadeOut;
    }
}

}  // namespace

std::vector<float> renderScore(const Score& score) {
    const double rate = score.sampleRate;
    const double secondsPerBeat = 60.0 / score.tempo;
    const size_t frames = static_cast<size_t>(scoreFrameCount(score));
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    Noise noise;
    std::vector<double> hit;

    for (const Voice& voice : score.voices) {
        const Sound& sound = Sounds[static_cast<int>(voice.instrument)];
        const double stepSeconds = secondsPerBeat / voice.stepsPerBeat;
        const auto firstStep = static_cast<int64_t>(std::llround(voice.fromBeat * voice.stepsPerBeat));
        const auto endStep = static_cast<int64_t>(std::llround(voice.toBeat * voice.stepsPerBeat));
        for (int64_t step = firstStep; step < endStep; ++step) {
            // The pattern begins with its first step at fromBeat and repeats until toBeat, so it
            // must hold at least one step. A negative token is silent.
            const int32_t token = voice.steps[static_cast<size_t>(step - firstStep) % voice.steps.size()];
            if (token < 0) continue;
            // A ringing time of 0 means 95% of a step, which leaves a short gap before the next: a
            // step of 0.125 s sounds for 0.11875 s.
            const double seconds = sound.seconds > 0 ? sound.seconds : stepSeconds * 0.95;
            renderHit(voice.instrument, token, seconds, rate, noise, hit);
            // The start comes from the step's number counted from beat 0, not from the previous
            // start, so rounding errors do not add up.
            const auto start = static_cast<size_t>(std::llround(static_cast<double>(step) * stepSeconds * rate));
            for (size_t i = 0; i < hit.size() && start + i < frames; ++i) {
                left[start + i] += hit[i] * sound.left;
                right[start + i] += hit[i] * sound.right;
            }
        }
    }

    // A gentle limiter keeps the sum well inside [-1, 1], with room for the encoder's overshoot.
    constexpr double Ceiling = 0.8;
    std::vector<float> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // The output stays within 0.8 either way however loud the sum: a sum of 1.0 comes out at
        // about 0.53.
        interleaved[2 * i] = static_cast<float>(Ceiling * std::tanh(left[i] * 0.8));
        interleaved[2 * i + 1] = static_cast<float>(Ceiling * std::tanh(right[i] * 0.8));
    }
    return interleaved;
}

}  // namespace music
