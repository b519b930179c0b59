/*
 * Synthesises single notes and adds them to a stereo bus. renderNote finds the instrument and the
 * start frame, seeds a noise generator for the note, and sends it either to drumVoice, whose mono
 * one-shot addMono pans onto the bus, or to synthVoice, which renders in stereo. Both paths add to
 * what the bus already holds, stop at its end and give back the frame after the last one written.
 * The instrument's gain, send levels and ducking are not applied here.
 */
#include "tools/music/voices.h"

#include "tools/music/envelope.h"
#include "tools/music/filter.h"
#include "tools/music/noise.h"
#include "tools/music/oscillator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace music {
namespace {

constexpr float Pi = 3.14159265f;
// At 44100 Hz this is an update about every 0.7 ms. A larger block saves work but makes vibrato,
// arpeggio and filter sweeps move in coarser steps.
constexpr size_t ControlBlock = 32;  // samples between updates of pitch and cutoff

struct Pan {
    float left, right;
};

// Constant power, both channels at 1 in the centre.
Pan panGains(float pan) {
    // The angle runs from 0 to a quarter turn, so the squares of the two gains add up to 2 at
    // every position. Hard left gives 1.414 and 0.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * Pi / 4.0f;
    return {std::cos(angle) * 1.41421356f, std::sin(angle) * 1.41421356f};
}

// Fades the last few milliseconds of a one-shot so that it ends at zero.
float tailFade(size_t i, size_t count, float sampleRate) {
    const auto fade = static_cast<size_t>(0.005f * sampleRate);
    // At 44100 Hz the fade covers 220 samples, from 1 down to 1/220 on the last. Adding fade to i,
    // rather than subtracting it from count, keeps the unsigned arithmetic from wrapping when the
    // sound is shorter than the fade.
    return i + fade >= count ? static_cast<float>(count - i) / static_cast<float>(fade) : 1.0f;
}

size_t addMono(const std::vector<float>& voice, size_t start, Pan pan, StereoBuffer& bus) {
    // The test for a start beyond the bus has to come before the subtraction, which would
    // otherwise wrap to a huge count.
    const size_t count = std::min(voice.size(), bus.frames() > start ? bus.frames() - start : 0);
    for (size_t i = 0; i < count; ++i) {
        bus.left[start + i] += voice[i] * pan.left;
        bus.right[start + i] += voice[i] * pan.right;
    }
    return start + count;
}

// Metallic partials of a cymbal: square waves at inharmonic ratios.
constexpr std::array<float, 6> MetalRatios = {1.0f, 1.4826f, 1.8003f, 2.5463f, 2.6306f, 3.8971f};

// Renders a complete one-shot whose duration comes from the instrument's length, not from the
// note's gate. The noise is drawn in a fixed order, so an added or removed draw changes all the
// noise after it.
std::vector<float> drumVoice(const Instrument& in, const Note& note, float rate, Noise& noise) {
    std::vector<float> out;
    // The lower limit keeps the decay times that are divided by below from reaching zero.
    const float length = std::max(in.length, 0.05f);
    const float velocity = note.velocity;
    switch (in.kind) {
        case Kind::Kick: {
            // A written note sets the final pitch and bypasses tune: MIDI note 33 gives 55 Hz.
            const float base = note.pitches.empty() ? 46.0f * in.tune : static_cast<float>(noteFrequency(note.pitches[0]));
            const float punch = base * 3.6f;
            const auto count = static_cast<size_t>(0.55f * length * rate);
            out.resize(count);
            double phase = 0;
            StateVariableFilter click;
            click.set(3500.0f, 0.0f, rate);
            for (size_t i = 0; i < count; ++i) {
                const float t = static_cast<float>(i) / rate;
                // The pitch starts at 3.6 times the base and closes in on it with a time constant
                // of 30 ms: for 46 Hz it goes from 165.6 Hz through about 90 Hz after 30 ms.
                const float hz = base + (punch - base) * std::exp(-t / 0.03f);
                phase += hz / rate;
                // The phase is kept in cycles as a double, and its whole part is dropped before
                // the cast so that float precision does not suffer as it grows.
                const float body = std::sin(2 * Pi * static_cast<float>(phase - std::floor(phase))) *
                                   std::exp(-t / (0.22f * length));
                const float transient = click.process(noise.next()) * std::exp(-t / 0.004f) * in.tone;
                // The tanh thickens the hit and holds it within 0.9; the first 16 samples ramp up
                // from zero to avoid a click.
                out[i] = std::tanh(1.6f * (body + transient)) * 0.9f * std::min(1.0f, t * rate / 16.0f) *
                         tailFade(i, count, rate);
            }
            break;
        }
        case Kind::Snare:
        case Kind::Clap: {
            const bool clap = in.kind == Kind::Clap;
            const auto count = static_cast<size_t>((clap ? 0.5f : 0.45f) * length * rate);
            out.resize(count);
            StateVariableFilter colour;
            colour.mode = clap ? FilterMode::Band : FilterMode::High;
            colour.set(clap ? 1200.0f * in.tune : 1100.0f * in.tune, clap ? 0.35f : 0.1f, rate);
            double phase1 = 0, phase2 = 0;
            for (size_t i = 0; i < count; ++i) {
                const float t = static_cast<float>(i) / rate;
                const float n = colour.process(noise.next());
                float v;
                if (clap) {
                    // Three quick claps, then the room.
                    float bursts = 0;
                    for (int b = 0; b < 3; ++b) {
                        const float tb = t - 0.011f * static_cast<float>(b);
                        // The bursts start at 0, 11 and 22 ms. Taking the loudest rather than the
                        // sum keeps overlapping bursts from piling up.
                        if (tb >= 0) bursts = std::max(bursts, std::min(1.0f, tb * 2000.0f) * std::exp(-tb / 0.006f));
                    }
                    const float tail = t > 0.022f ? std::exp(-(t - 0.022f) / (0.11f * length)) * std::min(1.0f, (t - 0.022f) * 2000.0f) : 0.0f;
                    v = 1.6f * n * std::max(bursts, tail);
                } else {
                    phase1 += 185.0f * in.tune * (1.0f + 0.5f * std::exp(-t / 0.01f)) / rate;
                    phase2 += 330.0f * in.tune / rate;
                    const float body = (std::sin(2 * Pi * static_cast<float>(phase1 - std::floor(phase1))) +
                                        0.5f * std::sin(2 * Pi * static_cast<float>(phase2 - std::floor(phase2)))) *
                                       std::exp(-t / 0.05f);
                    const float hiss = n * std::exp(-t / (0.11f * length));
                    // Tone crossfades between the pitched body and the hiss: 0.5 gives 0.5 of the
                    // body and 0.65 of the hiss. Only the hiss decays more slowly with length.
                    v = (in.tone * body + (1.0f - in.tone) * 1.3f * hiss) * std::min(1.0f, t * rate / 16.0f);
                }
                out[i] = v * tailFade(i, count, rate);
            }
            break;
        }
        case Kind::Hat:
        case Kind::Crash: {
            const bool crash = in.kind == Kind::Crash;
            const float decay = (crash ? 0.55f : 0.035f) * length;
            // Seven time constants bring the level down to about a thousandth. A crash of length 1
            // lasts 3.85 s; longer ones stop at 4 s, where tailFade closes them.
            const auto count = static_cast<size_t>(std::min(7.0f * decay, 4.0f) * rate);
            out.resize(count);
            const Wavetables& tables = wavetables(rate);
            std::array<Oscillator, MetalRatios.size()> metal{};
            for (size_t m = 0; m < metal.size(); ++m) {
                metal[m].tables = &tables;
                metal[m].wave = Wave::Square;
                // Random start phases keep the six squares from all starting together, and make
                // one hit differ from the next.
                metal[m].phase = static_cast<double>(noise.nextBits() % 1000) / 1000.0;
                metal[m].setFrequency((crash ? 520.0f : 410.0f) * in.tune * MetalRatios[m]);
            }
            StateVariableFilter band, high;
            band.mode = FilterMode::Band;
            band.set(crash ? 7000.0f : 9500.0f, 0.2f, rate);
            high.mode = FilterMode::High;
            high.set(crash ? 4000.0f : 6500.0f, 0.1f, rate);
            for (size_t i = 0; i < count; ++i) {
                const float t = static_cast<float>(i) / rate;
                float metallic = 0;
                for (Oscillator& o : metal) metallic += o.next();
                const float mix = in.tone * metallic / 6.0f + (1.0f - in.tone) * noise.next();
                const float v = high.process(band.process(mix) * 1.5f + 0.3f * mix);
                out[i] = v * std::exp(-t / decay) * std::min(1.0f, t * rate / 12.0f) * tailFade(i, count, rate);
            }
            break;
        }
        case Kind::Synth:
            break;
    }
    // Velocity is applied after the saturation, so a soft hit is quieter but keeps the same tone.
    for (float& v : out) v *= velocity;
    return out;
}

// A synth note: unison oscillators A, oscillator B, sub, noise → drive → filter → envelope.
size_t synthVoice(const Song& song, const Instrument& in, const Note& note, size_t start, Noise& noise,
                  StereoBuffer& bus) {
    const float rate = static_cast<float>(song.sampleRate);
    const Wavetables& tables = wavetables(rate);
    // The gate is the difference of two rounded frame positions, so it ends exactly on the frame
    // where a note at that later beat begins.
    const auto gate = static_cast<size_t>(frameOfBeat(song, note.beat + note.beats) - frameOfBeat(song, note.beat));
    const bool arpeggio = in.arpRate > 0 && note.pitches.size() > 1;
    // An arpeggio steps through the chord on a single voice; otherwise each pitch gets its own
    // pass through the loop below, with its own oscillators, filters and envelope.
    const size_t chordVoices = arpeggio ? 1 : note.pitches.size();
    const auto unison = static_cast<size_t>(std::clamp(in.voices, 1.0f, 9.0f));
    const double secondsPerBeat = 60.0 / song.tempo;
    const float chordGain = 1.0f / std::sqrt(static_cast<float>(chordVoices));
    // Drawn once per note, so all pitches of a chord share one position.
    const Pan notePan = panGains(in.pan + in.spread * noise.next());
    size_t end = start;

    for (size_t c = 0; c < chordVoices; ++c) {
        struct Unison {
            Oscillator osc;
            float cents;
            Pan pan;
        };
        std::vector<Unison> voices(unison);
        for (size_t u = 0; u < unison; ++u) {
            // Spaces the voices evenly from -1 to 1: three sit at -1, 0 and 1. A single voice sits
            // at 0, which also avoids a division by zero.
            const float spreadPosition = unison > 1 ? 2.0f * static_cast<float>(u) / static_cast<float>(unison - 1) - 1.0f : 0.0f;
            voices[u].osc.tables = &tables;
            // The noise wave does not come from an oscillator: A runs as a sine with its level set
            // to 0 below, and the noise level becomes 1.
            voices[u].osc.wave = in.wave == Wave::Noise ? Wave::Sine : in.wave;
            voices[u].osc.duty = in.duty;
            voices[u].osc.phase = unison > 1 ? static_cast<double>(noise.nextBits() % 4096) / 4096.0 : 0.0;
            // Half the detune goes each way, so a detune of 20 puts the outermost voices at -10
            // and +10 cents.
            voices[u].cents = spreadPosition * in.detune * 0.5f;
            voices[u].pan = panGains(spreadPosition * in.width);
        }
        Oscillator second{&tables, in.wave2, in.duty};
        Oscillator sub{&tables, Wave::Sine};
        StateVariableFilter filterLeft, filterRight;
        filterLeft.mode = filterRight.mode = in.filter;
        Envelope amp(in.attack, in.decay, in.sustain, in.release, rate);
        const float oscLevel = in.wave == Wave::Noise ? 0.0f : 1.0f;
        const float noiseLevel = in.wave == Wave::Noise ? 1.0f : in.noise;
        const float unisonGain = 1.0f / std::sqrt(static_cast<float>(unison));
        const float drive = 1.0f + 6.0f * in.drive;
        // Scales the saturation so that an input of 1 still comes out as 1 at any drive.
        const float driveNorm = 1.0f / std::tanh(drive);

        std::vector<float> left, right;
        left.reserve(gate + static_cast<size_t>(in.release * rate * 2));
        right.reserve(left.capacity());
        const size_t limit = bus.frames() > start ? bus.frames() - start : 0;
        for (size_t i = 0; i < limit; ++i) {
            // This must come before amp.next so that the release begins on the first sample after
            // the gate. The loop then runs on until the envelope is done or the bus ends.
            if (i == gate) amp.gateOff();
            // The block also runs at sample 0, which gives the oscillators their first frequency
            // before they are read.
            if (i % ControlBlock == 0) {
                const float t = static_cast<float>(i) / rate;
                int32_t pitch = note.pitches.empty() ? 60 : note.pitches[c];
                // The time since the note's start picks the pitch, so every arpeggio begins on the
                // first one. At 20 Hz with three pitches, 0.12 s gives the third and 0.16 s the
                // first again.
                if (arpeggio) pitch = note.pitches[static_cast<size_t>(t * in.arpRate) % note.pitches.size()];
                float semitones = static_cast<float>(pitch) + 12.0f * in.octave;
                if (in.vibrato > 0 && t > in.vibratoDelay) {
                    // The depth grows over 0.3 s once the delay has passed: with a delay of 0.2 s
                    // it is at half strength at 0.35 s.
                    const float depth = std::min(1.0f, (t - in.vibratoDelay) / 0.3f) * in.vibrato;
                    semitones += depth * std::sin(2 * Pi * in.vibratoRate * t);
                }
                const double hz = noteFrequency(semitones);
                for (Unison& v : voices) v.osc.setFrequency(hz * std::pow(2.0, v.cents / 1200.0));
                second.setFrequency(hz * std::pow(2.0, in.semi2 / 12.0));
                sub.setFrequency(hz * 0.5);
                if (in.filter != FilterMode::Off) {
                    // The ramp is read at the current moment rather than at the note's start, so a
                    // cutoff ramp also moves through a held note.
                    const double beat = note.beat + static_cast<double>(t) / secondsPerBeat;
                    const float base = static_cast<float>(rampedValue(in.ramps, RampParameter::Cutoff, in.cutoff, beat));
                    // Rises linearly, then falls exponentially to about 1% after filterDecay. An
                    // attack of 0 goes straight to the second branch, so it is never divided by.
                    const float envelope = t < in.filterAttack ? t / in.filterAttack
                                                               : std::exp(-(t - in.filterAttack) * 4.6f / std::max(in.filterDecay, 0.001f));
                    const float track = std::pow(2.0f, in.keytrack * (semitones - 60.0f) / 12.0f);
                    // Tracking and envelope both work in octaves around the base: 500 Hz with an
                    // envAmount of 2 reaches 2000 Hz at the envelope's peak, for a note at pitch
                    // 60.
                    const float cutoff = base * track * std::pow(2.0f, in.envAmount * envelope);
                    filterLeft.set(cutoff, in.resonance, rate);
                    filterRight.set(cutoff, in.resonance, rate);
                }
            }
            const float level = amp.next();
            if (amp.stage == Envelope::Done) break;
            float l = 0, r = 0;
            for (Unison& v : voices) {
                const float s = v.osc.next() * oscLevel;
                l += s * v.pan.left;
                r += s * v.pan.right;
            }
            l *= unisonGain;
            r *= unisonGain;
            // These parts go equally to both sides, so width affects only oscillator A. Noise is
            // drawn even at level 0, which keeps the sequence the same when the level is changed.
            const float common = in.mix2 * second.next() + in.sub * sub.next() + noiseLevel * noise.next();
            l += common;
            r += common;
            // Skipped at zero because the tanh would still bend the signal with a factor of 1.
            if (in.drive > 0) {
                l = std::tanh(l * drive) * driveNorm;
                r = std::tanh(r * drive) * driveNorm;
            }
            l = filterLeft.process(l);
            r = filterRight.process(r);
            left.push_back(l * level);
            right.push_back(r * level);
        }
        const float g = note.velocity * chordGain;
        for (size_t i = 0; i < left.size(); ++i) {
            bus.left[start + i] += left[i] * g * notePan.left;
            bus.right[start + i] += right[i] * g * notePan.right;
        }
        // Pitches of a chord may end at different frames; the latest one counts.
        end = std::max(end, start + left.size());
    }
    return end;
}

}  // namespace

// Takes fractional notes, which vibrato needs. 69 gives 440 Hz and 57 gives 220 Hz.
double noteFrequency(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

size_t renderNote(const Song& song, const Note& note, size_t noteIndex, StereoBuffer& bus) {
    const Instrument& in = song.instruments[static_cast<size_t>(note.instrument)];
    const auto start = static_cast<size_t>(frameOfBeat(song, note.beat));
    if (start >= bus.frames()) return start;
    // The seed depends only on the note's index and instrument, so a note sounds the same
    // whichever notes are rendered before it. Index 2 with instrument 3 gives 15842.
    Noise noise(static_cast<uint64_t>(noteIndex) * 7919u + static_cast<uint64_t>(note.instrument) + 1u);
    if (in.kind == Kind::Synth) return synthVoice(song, in, note, start, noise, bus);
    const Pan pan = panGains(in.pan + in.spread * noise.next());
    return addMono(drumVoice(in, note, static_cast<float>(song.sampleRate), noise), start, pan, bus);
}

}  // namespace music
