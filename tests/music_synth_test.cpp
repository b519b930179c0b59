// The synthesizer's building blocks where a fault would hide in the mix: aliasing oscillators,
// stepping envelopes, a limiter that lets peaks through; and the song format that musicians edit.
#include "tests/music_analysis.h"
#include "tools/music/envelope.h"
#include "tools/music/filter.h"
#include "tools/music/limiter.h"
#include "tools/music/loudness.h"
#include "tools/music/mixer.h"
#include "tools/music/oscillator.h"
#include "tools/music/song.h"
#include "tools/music/song_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float Rate = 44100;

// A high note sits exactly on an FFT bin, so its harmonics do too; whatever lands elsewhere is
// energy folded back from above Nyquist.
TEST(BandLimitedOscillator, HighNotesFoldNothingBackBelowNyquist) {
    constexpr size_t Size = 8192;
    const music::Wavetables& tables = music::wavetables(Rate);
    for (music::Wave wave : {music::Wave::Saw, music::Wave::Square, music::Wave::Triangle, music::Wave::Pulse}) {
        for (size_t bin : {size_t{654}, size_t{1163}, size_t{1777}}) {  // about 3.5, 6.3 and 9.6 kHz
            music::Oscillator osc{&tables, wave, 0.3f};
            osc.setFrequency(static_cast<double>(bin) * Rate / Size);
            std::vector<float> samples(Size);
            for (float& s : samples) s = osc.next();
            const std::vector<double> power = music_analysis::powerSpectrum(samples);
            double harmonic = 0, folded = 0;
            for (size_t k = 1; k < power.size(); ++k) (k % bin == 0 ? harmonic : folded) += power[k];
            const double foldedDb = 10 * std::log10(folded / harmonic + 1e-30);
            EXPECT_LT(foldedDb, -70.0) << "wave " << static_cast<int>(wave) << " at bin " << bin;
        }
    }
}

TEST(BandLimitedOscillator, NotesAboveNyquistAreSilent) {
    music::Oscillator osc{&music::wavetables(Rate), music::Wave::Saw};
    osc.setFrequency(Rate * 0.6);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(osc.next(), 0.0f);
}

// Gate sequences that would make a naive envelope jump: released in the middle of the attack,
// retriggered in the middle of the release, the shortest times allowed.
TEST(Envelope, NeverJumps) {
    struct Case {
        const char* what;
        float attack, decay, sustain, release;
        int32_t gateOff, gateOn;  // samples; -1: never
    } cases[] = {
        {"released during the attack", 0.0f, 0.1f, 0.5f, 0.0f, 20, -1},
        {"full shape", 0.01f, 0.05f, 0.3f, 0.05f, 4000, -1},
        {"retriggered during the release", 0.0f, 0.0f, 1.0f, 0.1f, 200, 600},
        {"zero sustain", 0.0f, 0.0f, 0.0f, 0.0f, 3000, -1},
    };
    for (const Case& c : cases) {
        music::Envelope envelope(c.attack, c.decay, c.sustain, c.release, Rate);
        float previous = 0, largestStep = 0;
        for (int32_t i = 0; i < 20000; ++i) {
            if (i == c.gateOff) envelope.gateOff();
            if (i == c.gateOn) envelope.gateOn();
            if (i == 10000) envelope.gateOff();
            const float level = envelope.next();
            largestStep = std::max(largestStep, std::abs(level - previous));
            previous = level;
        }
        // A click is a step of a large part of full scale; the fastest segments allowed (1 ms
        // attack, 4 ms release) move less than 3 % a sample.
        EXPECT_LE(largestStep, 0.03f) << c.what;
        EXPECT_EQ(previous, 0.0f) << c.what << ": the release ends in silence";
    }
}

// True peak by exact band-limited interpolation: the signal's spectrum zero-padded eightfold.
double exactTruePeak(const std::vector<float>& samples) {
    const size_t n = samples.size();
    std::vector<std::complex<double>> x(samples.begin(), samples.end());
    music_analysis::fft(x);
    std::vector<std::complex<double>> padded(8 * n);
    for (size_t k = 0; k < n / 2; ++k) padded[k] = x[k];
    for (size_t k = n / 2 + 1; k < n; ++k) padded[7 * n + k] = x[k];
    padded[n / 2] = padded[7 * n + n / 2] = x[n / 2] * 0.5;
    music_analysis::fft(padded, true);
    double peak = 0;
    for (const auto& v : padded) peak = std::max(peak, std::abs(v.real()) / static_cast<double>(n));
    return peak;
}

TEST(Limiter, NeverExceedsItsCeilingAndRecovers) {
    constexpr size_t Size = 16384;
    music::StereoBuffer signal(Size);
    for (size_t i = 0; i < Size; ++i) {
        const double t = static_cast<double>(i) / Rate;
        signal.left[i] = static_cast<float>(0.3 * std::sin(2 * music_analysis::Pi * 110 * t));
        signal.right[i] = signal.left[i];
    }
    // Loud bursts: a low tone far over the ceiling, a tone near Nyquist whose peaks fall between
    // the samples, and single-sample spikes.
    for (size_t i = 2000; i < 5000; ++i) signal.left[i] += static_cast<float>(1.5 * std::sin(0.07 * static_cast<double>(i)));
    for (size_t i = 6000; i < 6400; ++i) signal.right[i] = static_cast<float>(0.9 * std::sin(music_analysis::Pi * 0.49 * static_cast<double>(i) + 0.8));
    for (size_t i : {7000u, 7003u, 9000u}) signal.left[i] = 1.0f;
    const float ceiling = 0.5f;
    music::limitTruePeak(signal, ceiling, 0.005f, 0.05f, Rate);

    for (const std::vector<float>* channel : {&signal.left, &signal.right}) {
        for (float v : *channel) ASSERT_LE(std::abs(v), ceiling);
        EXPECT_LE(exactTruePeak(*channel), ceiling * std::pow(10.0, 0.2 / 20)) << "at most 0.2 dB between samples";
    }
    // Half a second after the last burst the quiet tone is back at its own level.
    float tail = 0;
    for (size_t i = Size - 2000; i < Size; ++i) tail = std::max(tail, std::abs(signal.left[i]));
    EXPECT_NEAR(tail, 0.3f, 0.01f);
}

// The mastering shelf takes the top off and leaves everything under its corner alone.
TEST(HighShelf, LeavesTheMidsAndLowersTheTop) {
    struct Case {
        double hz, db, tolerance;  // the expected gain of a -4 dB shelf at 10 kHz
    } cases[] = {{60, 0, 0.02}, {1000, 0, 0.05}, {4000, 0, 0.1}, {10000, -2, 0.2}, {20000, -4, 0.2}};
    for (const Case& c : cases) {
        music::HighShelf shelf;
        shelf.set(10000, -4, Rate);
        double in = 0, out = 0;
        for (int i = 0; i < 44100; ++i) {
            const auto x = static_cast<float>(std::sin(2 * music_analysis::Pi * c.hz * i / Rate));
            const float y = shelf.process(x);
            if (i >= 4410) in += x * x, out += y * y;  // after it settles
        }
        EXPECT_NEAR(10 * std::log10(out / in), c.db, c.tolerance) << c.hz << " Hz";
    }
}

music::Song parse(const std::string& text) {
    music::Song song;
    std::string error;
    EXPECT_TRUE(music::parseSong(text, "test.txt", ".", song, error)) << error;
    return song;
}

TEST(SongFormat, PatternsRepeatHoldTransposeAndPlayChords) {
    const music::Song song = parse(
        "length 16\n"
        "instrument keys synth gain=-3\n"
        "  wave=square   # settings go on over indented lines\n"
        "pattern riff 2   # eighths\n"
        "  A4 - - C5 | . A3+C4+E4! . Bb2?\n"
        "play keys riff 4 11\n"
        "play keys riff 12 13 12\n"
        "section intro 0\nsection main 4\nhit boom 6.5\n");
    ASSERT_EQ(song.instruments.size(), 1u);
    EXPECT_EQ(song.instruments[0].wave, music::Wave::Square);
    EXPECT_FLOAT_EQ(song.instruments[0].gain, -3.0f);
    ASSERT_EQ(song.notes.size(), 8u) << "the pattern fills seven beats (its last step cut off), then one beat transposed";
    EXPECT_EQ(song.notes[0].pitches, std::vector<int32_t>{69});
    EXPECT_DOUBLE_EQ(song.notes[0].beat, 4.0);
    EXPECT_DOUBLE_EQ(song.notes[0].beats, 1.5) << "two holds";
    EXPECT_DOUBLE_EQ(song.notes[1].beat, 5.5);
    EXPECT_DOUBLE_EQ(song.notes[1].beats, 0.5) << "a rest ends the note";
    EXPECT_EQ(song.notes[2].pitches, (std::vector<int32_t>{57, 60, 64}));
    EXPECT_FLOAT_EQ(song.notes[2].velocity, 1.0f);
    EXPECT_EQ(song.notes[3].pitches, std::vector<int32_t>{46});
    EXPECT_FLOAT_EQ(song.notes[3].velocity, 0.5f);
    EXPECT_DOUBLE_EQ(song.notes[4].beat, 8.0) << "the pattern repeats";
    EXPECT_DOUBLE_EQ(song.notes[6].beat, 10.5);
    EXPECT_EQ(song.notes[7].pitches, std::vector<int32_t>{81});
    EXPECT_DOUBLE_EQ(song.notes[7].beats, 1.0) << "a hold stops where the play line ends";
    ASSERT_EQ(song.sections.size(), 2u);
    EXPECT_DOUBLE_EQ(song.sections[0].endBeat, 4.0);
    EXPECT_DOUBLE_EQ(song.sections[1].endBeat, 16.0) << "the last section ends with the song";
    EXPECT_NE(music::cueTable(song, "test.txt").find("hit boom 6500\n"), std::string::npos);
    EXPECT_NE(music::cueTable(song, "test.txt").find("section main 4000 16000\n"), std::string::npos);
}

TEST(SongFormat, MistakesNameTheLineAndTheFix) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"length 4\ninstrument a organ\n", "test.txt:2: unknown instrument kind 'organ'"},
        {"length 4\ninstrument a synth cutof=300\n", "test.txt:2: unknown instrument key 'cutof'"},
        {"length 4\ninstrument a synth wave=sawtooth\n", "unknown wave 'sawtooth'"},
        {"length 4\npattern p 4\n  A4 H2\n", "test.txt:3: 'H2' is not a step"},
        {"length 4\n  A4\n", "neither is open"},
        {"length 4\ninstrument a synth\n  wave=saw decay\n", "test.txt:3: 'decay' is not key=value"},
        {"length 4\ninstrument a synth\nplay a missing 0 4\n", "unknown pattern 'missing'"},
        {"length 4\npattern p 1\n  A4\nplay b p 0 4\n", "unknown instrument 'b'"},
        {"length 4\ninstrument a synth\nramp a q 0 4 1 2\n", "cutoff (Hz) or gain (dB)"},
        {"length 4\nsection late 9\n", "lies outside the song"},
        {"tempo 125\n", "positive rate, tempo and length"},
        {"length 4\ninclude nowhere.txt\n", "cannot read './nowhere.txt'"},
        {"length 4\ncut 3 2\n", "test.txt:2: a cut line is: cut <from beat> <to beat>"},
        {"length 4\ncut 1 2\ncut 1.5 3\n", "overlaps the one before it"},
        {"length 4\ncut 3 5\n", "lies outside the song"},
        {"length 4\nhigh-shelf 10000\n", "test.txt:2: a high-shelf line is"},
        {"length 4\nhigh-shelf 30000 -3\n", "below half the sample rate"},
    };
    for (const Case& c : cases) {
        music::Song song;
        std::string error;
        EXPECT_FALSE(music::parseSong(c.text, "test.txt", ".", song, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

TEST(SongFormat, RampsHoldTheirEndValueUntilTheNextBegins) {
    const std::vector<music::Ramp> ramps = {{music::RampParameter::Gain, 4, 8, -10, 0},
                                            {music::RampParameter::Gain, 12, 12, -6, -6}};
    EXPECT_DOUBLE_EQ(music::rampedValue(ramps, music::RampParameter::Gain, 3.0, 2), 3.0);
    EXPECT_DOUBLE_EQ(music::rampedValue(ramps, music::RampParameter::Gain, 3.0, 6), -5.0);
    EXPECT_DOUBLE_EQ(music::rampedValue(ramps, music::RampParameter::Gain, 3.0, 10), 0.0);
    EXPECT_DOUBLE_EQ(music::rampedValue(ramps, music::RampParameter::Gain, 3.0, 13), -6.0);
    EXPECT_DOUBLE_EQ(music::rampedValue(ramps, music::RampParameter::Cutoff, 500, 6), 500);
}

// Same source, same samples: nothing in a render depends on time, addresses or earlier renders.
TEST(SongRender, TheSameSongRendersToTheSameSamples) {
    const std::string text =
        "length 4\nloudness -20\n"
        "instrument kick kick sidechain=1\ninstrument hat hat spread=0.5\n"
        "instrument pad synth voices=5 detune=20 reverb=0.5 delay=0.3 duck=0.5 filter=low cutoff=900\n"
        "pattern k 1\n  x\npattern h 4\n  . . x .\npattern c 1\n  A3+C4+E4 - - -\n"
        "play kick k 0 4\nplay hat h 0 4\nplay pad c 0 4\n";
    music::MixReport first, second;
    const music::StereoBuffer a = music::renderSong(parse(text), first);
    const music::StereoBuffer b = music::renderSong(parse(text), second);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_NEAR(first.loudness, -20.0, 0.1) << "the render meets its loudness target";
}

// A cut ends what sounded before it, the ringing chord, its echoes and its reverb, and leaves
// what starts at its end as if nothing had come before.
TEST(SongRender, ACutSilencesWhatCameBeforeItForGood) {
    const std::string drop = "length 4\nloudness -30\nceiling 0\ninstrument kick kick\npattern k 1\n  x\nplay kick k 2 3\n";
    const std::string before =
        "instrument pad synth voices=3 detune=20 reverb=0.6 delay=0.5 release=1\n"
        "pattern c 1\n  A3+C4+E4 - - -\nplay pad c 0 4\ncut 1.75 2\n";
    music::MixReport report;
    const music::Song song = parse(drop + before);
    const music::StereoBuffer cut = music::renderSong(song, report);
    const music::StereoBuffer alone = music::renderSong(parse(drop), report);

    const auto from = static_cast<size_t>(music::frameOfBeat(song, 1.75)) + 221;  // after the 5 ms fade
    const auto to = static_cast<size_t>(music::frameOfBeat(song, 2));
    double chord = 0, gap = 0;
    for (size_t f = 0; f < from; ++f) chord = std::max(chord, static_cast<double>(std::abs(cut.left[f])));
    for (size_t f = from; f < to; ++f) gap = std::max(gap, static_cast<double>(std::abs(cut.left[f])));
    EXPECT_LT(gap, 1e-6 * chord) << "the gap is silent";

    // From the downbeat on the two renders differ by their loudness make-up alone.
    double cross = 0, power = 0;
    for (size_t f = to; f < cut.frames(); ++f) cross += cut.left[f] * alone.left[f], power += alone.left[f] * alone.left[f];
    const double scale = cross / power;
    double residual = 0;
    for (size_t f = to; f < cut.frames(); ++f) residual += std::pow(cut.left[f] - scale * alone.left[f], 2);
    EXPECT_LT(residual, 1e-6 * scale * scale * power) << "something of the chord came back after the cut";
}

// A beat's loudness: a steady tone reads as the whole track's integrated loudness, half its
// amplitude 6 dB less and a silent span (only the filters' tail) far below, each span measured
// apart from its neighbours.
TEST(SpanLoudness, EachSpanReadsItsOwnLevel) {
    constexpr float SpanRate = 48000.0f;
    constexpr size_t Span = 24000;  // half a second
    music::StereoBuffer tone(4 * Span);
    for (size_t i = 0; i < tone.frames(); ++i) {
        const float amplitude = i < 2 * Span ? 0.5f : i < 3 * Span ? 0.25f : 0.0f;
        tone.left[i] = tone.right[i] = amplitude * std::sin(2.0f * 3.14159265f * 997.0f * static_cast<float>(i) / SpanRate);
    }
    const std::vector<double> loudness = music::spanLoudness(tone, SpanRate, {0, Span, 2 * Span, 3 * Span, 4 * Span});
    ASSERT_EQ(loudness.size(), 4u);
    EXPECT_NEAR(loudness[1], music::integratedLoudness(tone, SpanRate, Span, 2 * Span), 0.05);
    EXPECT_NEAR(loudness[0], loudness[1], 0.05) << "the filters settle within the first span";
    EXPECT_NEAR(loudness[1] - loudness[2], 6.02, 0.1);
    EXPECT_LT(loudness[3], loudness[2] - 40.0);
}

}  // namespace
