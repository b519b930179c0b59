/*
 * Renders the notes of each instrument into a shared bus, levels and ducks it, and sums it into a
 * layer together with the layer's own delay and reverb. The gated layers add up to the mix, which
 * then passes the master filter, master gain and shelf. Last, the mix is gained and limited in up
 * to three passes to approach the loudness target. `bus`, `duck` and `mix` count frames from the
 * start of the song, a layer's buffers from `layer.begin`, so indices must be shifted between
 * them.
 */
#include "tools/music/mixer.h"

#include "tools/music/filter.h"
#include "tools/music/limiter.h"
#include "tools/music/loudness.h"
#include "tools/music/voices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace music {
namespace {

float decibels(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// 0 .. 1 per frame: how far the sidechain instruments push the ducked ones down.
std::vector<float> duckingEnvelope(const Song& song, size_t frames) {
    std::vector<float> duck(frames, 0.0f);
    const float rate = static_cast<float>(song.sampleRate);
    const auto attack = static_cast<size_t>(0.002f * rate);
    const auto recovery = static_cast<size_t>(song.duckBeats * 60.0 / song.tempo * rate);
    for (const Note& note : song.notes) {
        if (song.instruments[static_cast<size_t>(note.instrument)].sidechain <= 0) continue;
        const auto start = static_cast<size_t>(frameOfBeat(song, note.beat));
        // A short rise, then half a cosine back: at 48 kHz, 120 beats per minute and duckBeats 1
        // the value climbs for 96 frames, peaks at the note's velocity and is back near 0 after
        // another 24000.
        for (size_t i = 0; i < attack + recovery && start + i < frames; ++i) {
            const float shape = i < attack ? static_cast<float>(i) / static_cast<float>(attack)
                                           : 0.5f + 0.5f * std::cos(3.14159265f * static_cast<float>(i - attack) /
                                                                    static_cast<float>(recovery));
            // The maximum, not the sum, so overlapping hits cannot push deeper than the strongest
            // one.
            duck[start + i] = std::max(duck[start + i], shape * note.velocity);
        }
    }
    return duck;
}

// Per-frame gain over frames [begin, end): `baseDb` plus the ramped gain (dB), or empty when no
// gain ramp exists.
std::vector<float> gainCurve(const Song& song, const std::vector<Ramp>& ramps, double baseDb, size_t begin, size_t end) {
    const bool moves = std::any_of(ramps.begin(), ramps.end(), [](const Ramp& r) { return r.parameter == RampParameter::Gain; });
    if (!moves) return {};
    std::vector<float> gain(end - begin);
    const double beatsPerFrame = song.tempo / 60.0 / song.sampleRate;
    for (size_t i = begin; i < end; ++i) {
        // Ramps are read at song time, so a layer that starts late still gets its own part of the
        // ramp.
        const double db = baseDb + rampedValue(ramps, RampParameter::Gain, 0.0, static_cast<double>(i) * beatsPerFrame);
        // -120 dB and below become true zero, so a fade-out can end in silence.
        gain[i - begin] = db <= -120.0 ? 0.0f : decibels(db);
    }
    return gain;
}

// The song split at its cuts: a layer holds the notes that start in [begin, notesEnd) and is heard
// over [begin, end), fading out from fadeFrom. Every layer has its own echoes and reverb, so
// nothing of it rings on past its cut.
struct Layer {
    size_t begin, notesEnd, fadeFrom, end;  // frames
};

// Cuts are taken in list order, so they must be sorted and must not overlap. At 48 kHz a cut from
// frame 48000 to 72000 gives the layer {0, 72000, 48000, 48240}, and the next one begins at 72000.
// Notes that start inside the cut belong to the layer before it and are heard at most during its
// fade.
std::vector<Layer> layers(const Song& song, size_t frames) {
    const auto fade = static_cast<size_t>(0.005 * song.sampleRate);
    std::vector<Layer> result;
    size_t begin = 0;
    for (const Cut& cut : song.cuts) {
        const auto from = static_cast<size_t>(frameOfBeat(song, cut.fromBeat));
        const auto to = static_cast<size_t>(frameOfBeat(song, cut.toBeat));
        result.push_back({begin, to, from, std::min(frames, from + fade)});
        begin = to;
    }
    // Here fadeFrom equals end, so layerGate returns 1 throughout and does not reach its division
    // by zero.
    result.push_back({begin, SIZE_MAX, frames, frames});
    return result;
}

// 1 before the layer's fade, a half cosine down to 0 at its end.
float layerGate(const Layer& layer, size_t frame) {
    if (frame < layer.fadeFrom) return 1.0f;
    const float x = static_cast<float>(frame - layer.fadeFrom) / static_cast<float>(layer.end - layer.fadeFrom);
    return 0.5f + 0.5f * std::cos(3.14159265f * x);
}

void masterFilter(const Song& song, StereoBuffer& mix) {
    const bool moves = std::any_of(song.masterRamps.begin(), song.masterRamps.end(),
                                   [](const Ramp& r) { return r.parameter == RampParameter::Cutoff; });
    if (!moves) return;
    const float rate = static_cast<float>(song.sampleRate);
    const double beatsPerFrame = song.tempo / 60.0 / song.sampleRate;
    StateVariableFilter left, right;
    float open = 1;        // 1: the filter is out of the way and the dry signal passes
    float openTarget = 1;  // where `open` glides to, so a sudden cutoff change does not click
    const float glide = 1.0f - std::exp(-1.0f / (0.005f * rate));
    for (size_t i = 0; i < mix.frames(); ++i) {
        if (i % 32 == 0) {
            const auto cutoff = static_cast<float>(
                rampedValue(song.masterRamps, RampParameter::Cutoff, 22000.0, static_cast<double>(i) * beatsPerFrame));
            left.set(cutoff, 0.3f, rate);
            right.set(cutoff, 0.3f, rate);
            // Up to 15 kHz the target is the filtered signal alone, from 19 kHz on the dry one,
            // and at 17 kHz an equal blend.
            openTarget = std::clamp((cutoff - 15000.0f) / 4000.0f, 0.0f, 1.0f);
        }
        open += (openTarget - open) * glide;
        // The filters run even while fully open, so their states already follow the signal when
        // the cutoff drops.
        const float l = left.process(mix.left[i]), r = right.process(mix.right[i]);
        mix.left[i] = l + (mix.left[i] - l) * open;
        mix.right[i] = r + (mix.right[i] - r) * open;
    }
}

void blockDc(StereoBuffer& mix, float sampleRate) {
    const float pole = std::exp(-2.0f * 3.14159265f * 12.0f / sampleRate);
    for (std::vector<float>* channel : {&mix.left, &mix.right}) {
        float previousIn = 0, previousOut = 0;
        for (float& v : *channel) {
            // A constant input has no difference from frame to frame, so what is left of it
            // shrinks by `pole` each time.
            const float out = v - previousIn + pole * previousOut;
            previousIn = v;
            previousOut = out;
            v = out;
        }
    }
}

}  // namespace

StereoBuffer renderSong(const Song& song, MixReport& report) {
    const auto frames = static_cast<size_t>(songFrameCount(song));
    const float rate = static_cast<float>(song.sampleRate);
    StereoBuffer mix(frames), bus(frames);
    const std::vector<float> duck = duckingEnvelope(song, frames);

    for (const Layer& layer : layers(song, frames)) {
        // A cut up to the end of the song leaves an empty last layer, and an end before begin
        // would wrap the unsigned length.
        if (layer.end <= layer.begin) continue;
        const size_t length = layer.end - layer.begin;
        StereoBuffer dry(length), delaySend(length), reverbSend(length);  // from layer.begin on
        for (size_t i = 0; i < song.instruments.size(); ++i) {
            const Instrument& instrument = song.instruments[i];
            size_t begin = frames, end = 0;  // the frames this instrument's notes touched
            for (size_t n = 0; n < song.notes.size(); ++n) {
                const Note& note = song.notes[n];
                const auto start = static_cast<size_t>(frameOfBeat(song, note.beat));
                if (note.instrument != static_cast<int32_t>(i) || start < layer.begin || start >= layer.notesEnd) continue;
                begin = std::min(begin, start);
                end = std::max(end, renderNote(song, note, n, bus));
            }
            if (begin >= end) continue;
            const std::vector<float> gain = gainCurve(song, instrument.ramps, instrument.gain, layer.begin, layer.end);
            const float fixedGain = decibels(instrument.gain);
            for (size_t f = begin; f < std::min(end, layer.end); ++f) {
                const size_t at = f - layer.begin;
                // With instrument.duck 0.5 and an envelope of 0.8 the gain falls to 0.6 of its
                // value. The sends are taken after it, so what feeds the echoes and reverb is
                // ducked too.
                const float g = (gain.empty() ? fixedGain : gain[at]) * (1.0f - instrument.duck * duck[f]);
                const float l = bus.left[f] * g, r = bus.right[f] * g;
                dry.left[at] += l;
                dry.right[at] += r;
                delaySend.left[at] += l * instrument.delay;
                delaySend.right[at] += r * instrument.delay;
                reverbSend.left[at] += l * instrument.reverb;
                reverbSend.right[at] += r * instrument.reverb;
            }
            // The bus must be silent before the next instrument. The whole touched range is
            // cleared, even beyond `layer.end`, or ringing notes would leak into whatever is
            // rendered next.
            std::fill(bus.left.begin() + static_cast<std::ptrdiff_t>(begin), bus.left.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
            std::fill(bus.right.begin() + static_cast<std::ptrdiff_t>(begin), bus.right.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
        }
        // Both sends come straight from the instruments, so the echoes get no reverb; the wet
        // signal lands in `dry` to be gated with it.
        addPingPongDelay(delaySend, static_cast<float>(song.delayBeats * 60.0 / song.tempo), song.delayFeedback, rate, dry);
        delaySend = StereoBuffer();
        addReverb(reverbSend, song.reverbSeconds, rate, dry);
        reverbSend = StereoBuffer();
        blockDc(dry, rate);  // before the gate: a blocker after it would let a slow tail into the gap
        for (size_t at = 0; at < length; ++at) {
            const float g = layerGate(layer, layer.begin + at);
            // Added, because a cut shorter than the fade makes two layers overlap.
            mix.left[layer.begin + at] += dry.left[at] * g;
            mix.right[layer.begin + at] += dry.right[at] * g;
        }
    }
    bus = StereoBuffer();

    masterFilter(song, mix);
    const std::vector<float> masterGain = gainCurve(song, song.masterRamps, 0.0, 0, frames);
    for (size_t f = 0; f < masterGain.size(); ++f) {
        mix.left[f] *= masterGain[f];
        mix.right[f] *= masterGain[f];
    }
    if (song.shelfDb != 0) {
        HighShelf left, right;
        left.set(song.shelfHz, song.shelfDb, rate);
        right.set(song.shelfHz, song.shelfDb, rate);
        for (size_t f = 0; f < frames; ++f) {
            mix.left[f] = left.process(mix.left[f]);
            mix.right[f] = right.process(mix.right[f]);
        }
    }

    // Meet the loudness target: the limiter takes a little off, so measure again and correct. The
    // true peaks of the mix scale with the gain, so they are found once.
    const float ceiling = decibels(song.ceiling);
    // Taken after the last change to `mix`; altering it further down would make these peaks wrong
    // for the limiter.
    const std::vector<float> peaks = stereoTruePeakEnvelope(mix);
    StereoBuffer limited;
    double makeUp = song.loudness - integratedLoudness(mix, rate, 0, frames);
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass restarts from the unlimited mix, so limiting does not pile up.
        limited = mix;
        const float g = decibels(makeUp);
        for (size_t f = 0; f < frames; ++f) {
            limited.left[f] *= g;
            limited.right[f] *= g;
        }
        limitTruePeak(limited, peaks, g, ceiling, 0.005f, 0.08f, rate);
        report.loudness = integratedLoudness(limited, rate, 0, frames);
        if (std::abs(report.loudness - song.loudness) < 0.05) break;
        // If the limited mix measures -14.3 for a target of -14, the next pass gets 0.3 dB more
        // gain.
        makeUp += song.loudness - report.loudness;
    }
    report.makeUp = makeUp;
    report.truePeak = 20.0 * std::log10(std::max(truePeak(limited.left), truePeak(limited.right)));
    return limited;
}

}  // namespace music
