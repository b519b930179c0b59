/*
 * Reads a score description line by line into header values and voices, and works out how many
 * frames the piece lasts. parseScore keeps each voice as a step pattern with its beat range and
 * does not expand it into notes. Values are stored as they are read, so a failed parse leaves the
 * score partly filled.
 */
#include "tools/music/score.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace music {
namespace {

// pitched decides which tokens a voice line accepts: note names when true, x when false.
struct InstrumentName {
    const char* name;
    Instrument instrument;
    bool pitched;
};

constexpr InstrumentName Instruments[] = {
    {"kick", Instrument::Kick, false}, {"snare", Instrument::Snare, false}, {"hat", Instrument::Hat, false},
    {"bass", Instrument::Bass, true},  {"lead", Instrument::Lead, true},
};

// "A1", "C#3", "Bb2" → MIDI note number (A4 = 69); -1 when it is not a note.
int32_t parseNote(const std::string& token) {
    // Semitones above C, since octave numbers change at C and not at A.
    static constexpr int32_t Semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') return -1;
    int32_t note = Semitones[token[0] - 'A'];
    size_t i = 1;
    if (token[i] == '#') ++note, ++i;
    else if (token[i] == 'b') --note, ++i;
    // Requires exactly one octave digit to remain. The length test comes first, so "A#" is refused
    // before a character past its end is looked at.
    if (i + 1 != token.size() || token[i] < '0' || token[i] > '8') return -1;
    // A4 gives 9 + 12 * 5 = 69 and Bb2 gives 10 + 12 * 3 = 46. The lowest result is 11 for Cb0, so
    // -1 cannot be mistaken for a note.
    return note + 12 * (token[i] - '0' + 1);
}

}  // namespace

bool parseScore(const std::string& text, Score& score, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int32_t number = 1; std::getline(lines, line); ++number) {
        for (size_t i = 0; i < line.size(); ++i) {
            // Only a # at the start of a word opens a comment, which leaves the sharp in C#3
            // alone.
            if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) line.resize(i);
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };

        if (key == "rate" || key == "tempo" || key == "length" || key == "quality") {
            double value = 0;
            if (!(words >> value)) return fail("'" + key + "' needs a number");
            if (key == "rate") score.sampleRate = static_cast<int32_t>(value);
            if (key == "tempo") score.tempo = value;
            if (key == "length") score.lengthBeats = value;
            if (key == "quality") score.quality = static_cast<float>(value);
            continue;
        }

        const InstrumentName* instrument = nullptr;
        for (const InstrumentName& candidate : Instruments) {
            if (key == candidate.name) instrument = &candidate;
        }
        if (!instrument) return fail("unknown word '" + key + "' (rate, tempo, length, quality, kick, snare, hat, bass, lead)");
        Voice voice{instrument->instrument, 0, 0, 0, {}, number};
        if (!(words >> voice.fromBeat >> voice.toBeat >> voice.stepsPerBeat) || voice.stepsPerBeat <= 0 ||
            voice.toBeat < voice.fromBeat) {
            return fail("a voice line is <instrument> <from beat> <to beat> <steps per beat> <token>...");
        }
        for (std::string token; words >> token;) {
            if (token == ".") {
                voice.steps.push_back(-1);
            } else if (!instrument->pitched && token == "x") {
                voice.steps.push_back(0);
            } else if (instrument->pitched && parseNote(token) >= 0) {
                voice.steps.push_back(parseNote(token));
            } else {
                return fail("'" + token + "' is not a step of " + key +
                            (instrument->pitched ? " (a note such as A1, C#3, Bb2, or .)" : " (x or .)"));
            }
        }
        if (voice.steps.empty()) return fail(key + " has no steps");
        score.voices.push_back(voice);
    }
    // Checked after the last line because header lines may stand anywhere. The length starts at 0,
    // so a description without a length line fails here.
    if (score.sampleRate <= 0 || score.tempo <= 0 || score.lengthBeats <= 0) {
        error = "the description needs a positive rate, tempo and length";
        return false;
    }
    return true;
}

int64_t scoreFrameCount(const Score& score) {
    const double frames = score.lengthBeats * 60.0 / score.tempo * score.sampleRate;
    const double nearest = std::round(frames);
    // A product that should be whole can land a hair above it, and ceil would then add a frame.
    // 220 beats at tempo 125 and 44100 Hz give 4656960.
    return static_cast<int64_t>(std::abs(frames - nearest) < 1e-6 ? nearest : std::ceil(frames));
}

}  // namespace music
