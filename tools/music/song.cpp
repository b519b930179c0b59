/*
 * Turns the text of a song into a Song whose notes, ramps, cuts and cues are timed in beats, and
 * answers the renderer's questions about frames and ramped values. loadSong reads the file and
 * hands it to parseSong, which runs one Parser over the lines, recursing through includes, then
 * sorts and checks what was collected. Instruments and patterns must be defined above the lines
 * that use them, while tempo, rate and length may stand anywhere, because parsing converts nothing
 * to frames. A failure stops the parse with a message in `error` and leaves the Song partly
 * filled.
 */
#include "tools/music/song.h"

#include "base/line_reader.h"
#include "files/read_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

namespace music {
namespace {

// The limit holds for the main file and for each included file separately, not for their sum.
constexpr size_t MaxSourceBytes = size_t{16} << 20;  // far above any song text

struct KindName {
    const char* name;
    Kind kind;
};
// Looked up by name with a linear search, so the order of rows is free and need not follow the
// enum. A new kind also belongs in the error message of parseInstrument, which spells the names
// out.
constexpr KindName Kinds[] = {{"kick", Kind::Kick}, {"snare", Kind::Snare}, {"clap", Kind::Clap},
                              {"hat", Kind::Hat},   {"crash", Kind::Crash}, {"synth", Kind::Synth}};

struct WaveName {
    const char* name;
    Wave wave;
};
constexpr WaveName Waves[] = {{"sine", Wave::Sine},         {"saw", Wave::Saw},     {"square", Wave::Square},
                              {"triangle", Wave::Triangle}, {"pulse", Wave::Pulse}, {"noise", Wave::Noise}};

struct FilterName {
    const char* name;
    FilterMode mode;
};
constexpr FilterName Filters[] = {
    {"off", FilterMode::Off}, {"low", FilterMode::Low}, {"band", FilterMode::Band}, {"high", FilterMode::High}};

// Ties a key of the song text to the float member it sets, so parseSettings needs no branch per
// key. The pointer type admits float members only, which is why whole quantities such as `voices`
// go through it as floats too.
struct NumberKey {
    const char* name;
    float Instrument::*field;
};
constexpr NumberKey NumberKeys[] = {
    {"gain", &Instrument::gain},
    {"pan", &Instrument::pan},
    {"spread", &Instrument::spread},
    {"width", &Instrument::width},
    {"reverb", &Instrument::reverb},
    {"delay", &Instrument::delay},
    {"duck", &Instrument::duck},
    {"sidechain", &Instrument::sidechain},
    {"duty", &Instrument::duty},
    {"voices", &Instrument::voices},
    {"detune", &Instrument::detune},
    {"mix2", &Instrument::mix2},
    {"semi2", &Instrument::semi2},
    {"sub", &Instrument::sub},
    {"noise", &Instrument::noise},
    {"octave", &Instrument::octave},
    {"vibrato", &Instrument::vibrato},
    {"vibrato-rate", &Instrument::vibratoRate},
    {"vibrato-delay", &Instrument::vibratoDelay},
    {"arp-rate", &Instrument::arpRate},
    {"drive", &Instrument::drive},
    {"attack", &Instrument::attack},
    {"decay", &Instrument::decay},
    {"sustain", &Instrument::sustain},
    {"release", &Instrument::release},
    {"cutoff", &Instrument::cutoff},
    {"resonance", &Instrument::resonance},
    {"env", &Instrument::envAmount},
    {"fattack", &Instrument::filterAttack},
    {"fdecay", &Instrument::filterDecay},
    {"keytrack", &Instrument::keytrack},
    {"tune", &Instrument::tune},
    {"length", &Instrument::length},
    {"tone", &Instrument::tone},
};

// One step of a pattern as written.
struct Step {
    // Start begins a note or drum hit, Hold lengthens the one before it by a step, Rest is
    // silence.
    enum Type { Rest, Hold, Start } type = Rest;
    std::vector<int32_t> pitches;  // empty for a drum hit
    float velocity = 0.8f;
};

struct Pattern {
    int32_t stepsPerBeat = 4;
    std::vector<Step> steps;
};

// "A1", "C#3", "Bb2" → MIDI note number (A4 = 69); -1 when it is not a note.
int32_t parseNote(const std::string& token) {
    // Counted from C, where the octave number changes, so A and B sit at the top: A4 is 9 + 12 × 5
    // = 69, C#3 is 0 + 1 + 12 × 4 = 49, Bb2 is 11 - 1 + 12 × 3 = 46.
    static constexpr int32_t Semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') return -1;
    int32_t note = Semitones[token[0] - 'A'];
    size_t i = 1;
    if (token[i] == '#') ++note, ++i;
    else if (token[i] == 'b') --note, ++i;
    // Exactly one octave digit, 0 to 8, must remain. The length is compared first, so "A#" fails
    // before its missing digit is looked at. The lowest note that passes is Cb0 = 11, which keeps
    // -1 free to mean failure.
    if (i + 1 != token.size() || token[i] < '0' || token[i] > '8') return -1;
    return note + 12 * (token[i] - '0' + 1);
}

// Reads one step: a rest, a hold, a drum hit or notes joined by '+'. The accent is cut off the end
// first, so it applies to the whole chord: "A3+C4+E4!" becomes pitches 57, 60 and 64 at velocity
// 1.0. The token must not be empty, which extraction with >> guarantees.
bool parseStep(std::string token, Step& step) {
    if (token == ".") return step.type = Step::Rest, true;
    if (token == "-") return step.type = Step::Hold, true;
    step.type = Step::Start;
    step.velocity = 0.8f;
    if (token.back() == '!') step.velocity = 1.0f, token.pop_back();
    else if (token.back() == '?') step.velocity = 0.5f, token.pop_back();
    if (token == "x") return true;
    // X and o set their own velocity and thereby override an accent suffix; only x and notes take
    // theirs from '!' or '?'.
    if (token == "X") return step.velocity = 1.0f, true;
    if (token == "o") return step.velocity = 0.45f, true;
    std::istringstream parts(token);
    for (std::string part; std::getline(parts, part, '+');) {
        const int32_t note = parseNote(part);
        if (note < 0) return false;
        step.pitches.push_back(note);
    }
    // A lone "!" or "?" is empty once its accent is removed, yields no parts and is refused here.
    return !step.pitches.empty();
}

bool parseNumber(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end must coincide with the end of
    // the word: "12" passes, "12x" does not. An empty word would also satisfy the comparison and
    // is excluded separately.
    return !word.empty() && end == word.c_str() + word.size();
}

// State of one parse, shared by the main file and its includes, so a pattern or instrument defined
// in one file can be used by the lines that follow in another. It writes straight into the
// caller's song and error, which must outlive it.
struct Parser {
    Song& song;
    std::string& error;
    std::map<std::string, Pattern> patterns;
    // Position in song.instruments by name. Instruments are only ever appended, so an index stays
    // valid where a pointer into the vector would not.
    std::map<std::string, int32_t> instrumentIndex;

    bool parseFile(const std::string& text, const std::string& name, const std::string& directory, int32_t depth);
    bool parseInstrument(std::istringstream& words, const std::string& where);
    bool parseSettings(std::istringstream& words, const std::string& where, Instrument& instrument);
    void playPattern(int32_t instrument, const Pattern& pattern, double from, double to, int32_t transpose);
};

bool Parser::parseInstrument(std::istringstream& words, const std::string& where) {
    Instrument instrument;
    std::string kind;
    if (!(words >> instrument.name >> kind)) {
        error = where + "an instrument line is: instrument <name> <kind> key=value ...";
        return false;
    }
    // "master" is reserved because a ramp line uses that word to address the whole mix; an
    // instrument of that name could not be reached by a ramp.
    if (instrumentIndex.count(instrument.name) || instrument.name == "master") {
        error = where + "instrument '" + instrument.name + "' is already defined (or is the reserved name master)";
        return false;
    }
    const auto* k = std::find_if(std::begin(Kinds), std::end(Kinds), [&](const KindName& n) { return kind == n.name; });
    if (k == std::end(Kinds)) {
        error = where + "unknown instrument kind '" + kind + "' (kick, snare, clap, hat, crash, synth)";
        return false;
    }
    instrument.kind = k->kind;
    // The settings go into a local Instrument, which is added to the song only when the line is
    // good. Its index is taken before the push_back, while size() still equals the position it
    // will get.
    if (!parseSettings(words, where, instrument)) return false;
    instrumentIndex[instrument.name] = static_cast<int32_t>(song.instruments.size());
    song.instruments.push_back(instrument);
    return true;
}

// Applies key=value words until the stream ends, for the rest of an instrument line and for the
// indented lines below it. Keys that are not mentioned keep their value, and a repeated key takes
// the last one given.
bool Parser::parseSettings(std::istringstream& words, const std::string& where, Instrument& instrument) {
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos) {
            error = where + "'" + word + "' is not key=value";
            return false;
        }
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        if (key == "wave" || key == "wave2") {
            const auto* w =
                std::find_if(std::begin(Waves), std::end(Waves), [&](const WaveName& n) { return value == n.name; });
            if (w == std::end(Waves)) {
                error = where + "unknown wave '" + value + "' (sine, saw, square, triangle, pulse, noise)";
                return false;
            }
            (key == "wave" ? instrument.wave : instrument.wave2) = w->wave;
            continue;
        }
        if (key == "filter") {
            const auto* f = std::find_if(std::begin(Filters), std::end(Filters),
                                         [&](const FilterName& n) { return value == n.name; });
            if (f == std::end(Filters)) {
                error = where + "unknown filter '" + value + "' (off, low, band, high)";
                return false;
            }
            instrument.filter = f->mode;
            continue;
        }
        // Whatever is not a wave or filter must be in NumberKeys. The name is checked before the
        // value, so a misspelt key is reported as such even when its value is malformed too.
        const auto* n = std::find_if(std::begin(NumberKeys), std::end(NumberKeys),
                                     [&](const NumberKey& candidate) { return key == candidate.name; });
        double number = 0;
        if (n == std::end(NumberKeys)) {
            error = where + "unknown instrument key '" + key + "'";
            return false;
        }
        if (!parseNumber(value, number)) {
            error = where + "'" + key + "' needs a number, not '" + value + "'";
            return false;
        }
        instrument.*(n->field) = static_cast<float>(number);
    }
    return true;
}

// Writes out a pattern as notes from `from` up to `to`, repeating it as often as needed and
// cutting the last round short. From beat 8 to 10 at 4 steps per beat makes 8 steps, so a pattern
// of 6 steps plays once and then its first 2 steps again. The pattern must have steps, since the
// index is taken modulo their number; the play line checks that.
void Parser::playPattern(int32_t instrument, const Pattern& pattern, double from, double to, int32_t transpose) {
    const double stepBeats = 1.0 / pattern.stepsPerBeat;
    // Rounded rather than truncated, so a product that lands just below a whole number through
    // floating-point error does not lose its last step.
    const auto stepCount = static_cast<int64_t>(std::llround((to - from) * pattern.stepsPerBeat));
    const size_t size = pattern.steps.size();
    for (int64_t i = 0; i < stepCount; ++i) {
        const Step& step = pattern.steps[static_cast<size_t>(i) % size];
        // Holds are consumed by the note they follow; one that follows a rest, or opens the first
        // round, has nothing to lengthen and stays silent.
        if (step.type != Step::Start) continue;
        // Counts the steps the note lasts, looking past the pattern's end into the next round but
        // not past the play range. With "- . A1 -" at 4 steps per beat, A1 covers its own step,
        // the hold after it and the hold that opens the next round: 3 steps, or 0.75 beats.
        int64_t held = 1;
        while (i + held < stepCount && pattern.steps[static_cast<size_t>(i + held) % size].type == Step::Hold) ++held;
        Note note{instrument, from + static_cast<double>(i) * stepBeats, static_cast<double>(held) * stepBeats,
                  step.pitches, step.velocity};
        // Transposes the note's own copy, so the pattern can be played again in another key. Drum
        // hits have no pitches and are unaffected.
        for (int32_t& pitch : note.pitches) pitch += transpose;
        song.notes.push_back(note);
    }
}

bool Parser::parseFile(const std::string& text, const std::string& name, const std::string& directory,
                       int32_t depth) {
    // Points into a std::map, whose elements stay in place as others are added.
    Pattern* openPattern = nullptr;         // indented lines add steps to it
    // Points into the song.instruments vector, where adding an instrument may move the elements.
    // It stays valid because each unindented line clears it before anything can be appended.
    Instrument* openInstrument = nullptr;   // indented lines add settings to it
    for (base::LineReader lines(text); lines.next();) {
        const std::string where = name + ":" + std::to_string(lines.number()) + ": ";
        const std::string line(lines.text());
        std::istringstream words(line);
        std::string key;
        // Blank lines are skipped before the open pattern or instrument is touched, so they may
        // separate its indented lines.
        if (!(words >> key)) continue;
        auto fail = [&](const std::string& what) {
            error = where + what;
            return false;
        };

        // Indented lines go on with the pattern (steps) or the instrument (settings) above them.
        if (std::isspace(static_cast<unsigned char>(line[0]))) {
            // The first word was already taken as `key` but belongs to the steps or settings, so
            // reading starts over. seekg also clears the end-of-file flag that a line of a single
            // word has set by now.
            words.seekg(0);
            if (openInstrument) {
                if (!parseSettings(words, where, *openInstrument)) return false;
                continue;
            }
            if (!openPattern) return fail("an indented line continues a pattern or an instrument, but neither is open");
            for (std::string token; words >> token;) {
                // Bars only help the eye; they take up no step.
                if (token == "|") continue;
                Step step;
                if (!parseStep(token, step)) {
                    return fail("'" + token + "' is not a step (. - x X o, a note such as A4 or C#5, or a chord A3+C4+E4)");
                }
                openPattern->steps.push_back(step);
            }
            continue;
        }
        openPattern = nullptr;
        openInstrument = nullptr;

        double value = 0;
        // Reads the next word of the line as a number, false when it is missing or malformed.
        // Successive calls take successive fields, so the order of calls in the conditions below
        // is the order on the line.
        auto number1 = [&](double& out) {
            std::string word;
            return static_cast<bool>(words >> word) && parseNumber(word, out);
        };
        if (key == "include") {
            std::string file;
            if (!(words >> file)) return fail("include needs a file name");
            // The main file has depth 0 and each include adds one; the limit ends the recursion of
            // a file that includes itself.
            if (depth > 8) return fail("includes nest too deep");
            // Nested includes are resolved against the main file's directory as well, not against
            // that of the file that names them.
            const std::string path = directory + "/" + file;
            std::string included, reason;
            if (files::readFile(path, MaxSourceBytes, included, reason) != files::ReadOutcome::Read) {
                return fail("cannot read '" + path + "' (" + reason + ")");
            }
            if (!parseFile(included, file, directory, depth + 1)) return false;
        } else if (key == "tempo" || key == "length" || key == "rate" || key == "quality" || key == "loudness" ||
                   key == "ceiling" || key == "delay-beats" || key == "delay-feedback" || key == "reverb-seconds" ||
                   key == "duck-beats") {
            if (!number1(value)) return fail("'" + key + "' needs a number");
            // The demo's clock counts MilliBeats at a whole number of beats per minute.
            if (key == "tempo" && (value != std::floor(value) || value < 1 || value > 999))
                return fail("'tempo' needs a whole number of beats per minute, from 1 to 999");
            if (key == "tempo") song.tempo = value;
            if (key == "length") song.lengthBeats = value;
            if (key == "rate") song.sampleRate = static_cast<int32_t>(value);
            if (key == "quality") song.quality = static_cast<float>(value);
            if (key == "loudness") song.loudness = static_cast<float>(value);
            if (key == "ceiling") song.ceiling = static_cast<float>(value);
            if (key == "delay-beats") song.delayBeats = static_cast<float>(value);
            if (key == "delay-feedback") song.delayFeedback = static_cast<float>(value);
            if (key == "reverb-seconds") song.reverbSeconds = static_cast<float>(value);
            if (key == "duck-beats") song.duckBeats = static_cast<float>(value);
        } else if (key == "instrument") {
            if (!parseInstrument(words, where)) return false;
            // Taken after the push_back, so it refers to the stored instrument and the indented
            // lines change the song itself.
            openInstrument = &song.instruments.back();
        } else if (key == "pattern") {
            std::string patternName;
            double stepsPerBeat = 0;
            if (!(words >> patternName) || !number1(stepsPerBeat) || stepsPerBeat < 1 || stepsPerBeat > 16) {
                return fail("a pattern line is: pattern <name> <steps per beat, 1 .. 16>");
            }
            // Refusing a second definition keeps the steps of two patterns from running together,
            // as operator[] below would return the existing entry.
            if (patterns.count(patternName)) return fail("pattern '" + patternName + "' is already defined");
            openPattern = &patterns[patternName];
            openPattern->stepsPerBeat = static_cast<int32_t>(stepsPerBeat);
        } else if (key == "play") {
            std::string instrument, pattern;
            double from = 0, to = 0, transpose = 0;
            if (!(words >> instrument >> pattern) || !number1(from) || !number1(to) || to <= from) {
                return fail("a play line is: play <instrument> <pattern> <from beat> <to beat> [transpose]");
            }
            std::string word;
            // The transpose is optional: with no word left it stays 0, whereas a word that is not
            // a number is an error.
            if (words >> word && !parseNumber(word, transpose)) return fail("the transpose must be a number of semitones");
            if (!instrumentIndex.count(instrument)) return fail("unknown instrument '" + instrument + "'");
            const auto found = patterns.find(pattern);
            if (found == patterns.end()) return fail("unknown pattern '" + pattern + "'");
            // An empty pattern would make playPattern divide by zero when it takes the step index
            // modulo the size.
            if (found->second.steps.empty()) return fail("pattern '" + pattern + "' has no steps");
            playPattern(instrumentIndex[instrument], found->second, from, to, static_cast<int32_t>(transpose));
        } else if (key == "ramp") {
            std::string target, parameter;
            Ramp ramp{};
            // Equal beats are allowed and make a jump: rampedValue answers the end value from that
            // beat on and never divides by the zero length.
            if (!(words >> target >> parameter) || !number1(ramp.fromBeat) || !number1(ramp.toBeat) ||
                !number1(ramp.from) || !number1(ramp.to) || ramp.toBeat < ramp.fromBeat) {
                return fail("a ramp line is: ramp <instrument|master> <cutoff|gain> <from beat> <to beat> <start> <end>");
            }
            if (parameter == "cutoff") ramp.parameter = RampParameter::Cutoff;
            else if (parameter == "gain") ramp.parameter = RampParameter::Gain;
            else return fail("a ramp moves cutoff (Hz) or gain (dB), not '" + parameter + "'");
            // rampedValue moves a cutoff by the ratio of its ends, which has no meaning for zero
            // or a negative frequency.
            if (ramp.parameter == RampParameter::Cutoff && (ramp.from <= 0 || ramp.to <= 0)) {
                return fail("a cutoff ramp needs positive frequencies");
            }
            if (target == "master") song.masterRamps.push_back(ramp);
            else if (instrumentIndex.count(target)) song.instruments[static_cast<size_t>(instrumentIndex[target])].ramps.push_back(ramp);
            else return fail("unknown instrument '" + target + "'");
        } else if (key == "high-shelf") {
            double hz = 0, db = 0;
            if (!number1(hz) || !number1(db) || hz <= 0) return fail("a high-shelf line is: high-shelf <corner Hz> <gain dB>");
            song.shelfHz = static_cast<float>(hz);
            song.shelfDb = static_cast<float>(db);
        } else if (key == "cut") {
            Cut cut{};
            if (!number1(cut.fromBeat) || !number1(cut.toBeat) || cut.toBeat <= cut.fromBeat) {
                return fail("a cut line is: cut <from beat> <to beat>, the gap before <to>");
            }
            song.cuts.push_back(cut);
        } else if (key == "section" || key == "hit") {
            Cue cue;
            if (!(words >> cue.name) || !number1(cue.beat)) return fail("a " + key + " line is: " + key + " <name> <beat>");
            // Final for a hit, which has no length; for a section parseSong replaces it once the
            // sections are sorted.
            cue.endBeat = cue.beat;
            (key == "section" ? song.sections : song.hits).push_back(cue);
        } else {
            return fail("unknown word '" + key +
                        "' (include, tempo, length, rate, quality, loudness, ceiling, delay-beats, delay-feedback, "
                        "reverb-seconds, duck-beats, high-shelf, instrument, pattern, play, ramp, section, hit, cut)");
        }
    }
    return true;
}

}  // namespace

bool parseSong(const std::string& text, const std::string& name, const std::string& directory, Song& song,
               std::string& error) {
    Parser parser{song, error, {}, {}};
    if (!parser.parseFile(text, name, directory, 0)) return false;
    // Checked after the whole text, since these values may come from any line or include.
    // songFrameCount and frameOfBeat divide by the tempo and rely on this.
    if (song.sampleRate <= 0 || song.tempo <= 0 || song.lengthBeats <= 0) {
        error = name + ": the song needs a positive rate, tempo and length";
        return false;
    }
    // rampedValue lets later entries win, so it needs the ramps in order of their start. The sort
    // is stable: of two ramps starting on the same beat, the one written last prevails.
    auto rampsByBeat = [](const Ramp& a, const Ramp& b) { return a.fromBeat < b.fromBeat; };
    for (Instrument& instrument : song.instruments) {
        std::stable_sort(instrument.ramps.begin(), instrument.ramps.end(), rampsByBeat);
    }
    std::stable_sort(song.masterRamps.begin(), song.masterRamps.end(), rampsByBeat);
    std::stable_sort(song.cuts.begin(), song.cuts.end(), [](const Cut& a, const Cut& b) { return a.fromBeat < b.fromBeat; });
    for (size_t i = 0; i < song.cuts.size(); ++i) {
        const Cut& cut = song.cuts[i];
        // Sorted by start, each cut needs comparing only with its neighbour. Cuts may touch: 4 to
        // 5 followed by 5 to 6 passes, 4 to 5 followed by 4.5 to 6 does not.
        if (cut.fromBeat < 0 || cut.toBeat > song.lengthBeats || (i > 0 && cut.fromBeat < song.cuts[i - 1].toBeat)) {
            error = name + ": the cut from beat " + std::to_string(cut.fromBeat) +
                    " lies outside the song or overlaps the one before it";
            return false;
        }
    }
    // The corner matters only when the shelf has a gain; at 44100 Hz it must then stay below 22050
    // Hz.
    if (song.shelfDb != 0 && song.shelfHz >= 0.5f * static_cast<float>(song.sampleRate)) {
        error = name + ": the high shelf's corner must lie below half the sample rate";
        return false;
    }
    auto byBeat = [](const Cue& a, const Cue& b) { return a.beat < b.beat; };
    std::stable_sort(song.sections.begin(), song.sections.end(), byBeat);
    std::stable_sort(song.hits.begin(), song.hits.end(), byBeat);
    for (size_t i = 0; i < song.sections.size(); ++i) {
        // Sections fill the time up to the next one and the last runs to the end of the song:
        // starts at 0, 32 and 64 in a song of 100 beats end at 32, 64 and 100.
        song.sections[i].endBeat = i + 1 < song.sections.size() ? song.sections[i + 1].beat : song.lengthBeats;
    }
    for (const std::vector<Cue>* cues : {&song.sections, &song.hits}) {
        for (const Cue& cue : *cues) {
            if (cue.beat < 0 || cue.beat > song.lengthBeats) {
                error = name + ": cue '" + cue.name + "' at beat " + std::to_string(cue.beat) + " lies outside the song";
                return false;
            }
        }
    }
    return true;
}

bool loadSong(const std::string& path, Song& song, std::string& error) {
    std::string text, reason;
    if (files::readFile(path, MaxSourceBytes, text, reason) != files::ReadOutcome::Read) {
        error = "cannot read '" + path + "' (" + reason + ")";
        return false;
    }
    const size_t slash = path.find_last_of('/');
    // The path serves as the name in messages, its directory as the base for includes. A path
    // without a slash gives ".", and "/song.txt" gives an empty directory, which still works
    // because the include adds its own slash.
    return parseSong(text, path, slash == std::string::npos ? "." : path.substr(0, slash), song, error);
}

// 220 beats at 125 beats per minute last 105.6 s, which is 4,656,960 frames at 44100 Hz. The
// formula matches frameOfBeat, so the song's last beat falls exactly on its frame count.
int64_t songFrameCount(const Song& song) {
    return static_cast<int64_t>(std::llround(song.lengthBeats * 60.0 / song.tempo * song.sampleRate));
}

// Rounds each beat from the start of the song instead of adding up beat lengths, so errors do not
// accumulate. Beat 1 at 125 beats per minute and 44100 Hz is frame 21168.
int64_t frameOfBeat(const Song& song, double beat) {
    return static_cast<int64_t>(std::llround(beat * 60.0 / song.tempo * song.sampleRate));
}

// The value of a parameter at a beat: `base` before its first ramp, the interpolated value inside
// a ramp, and the end value of the last one afterwards. The ramps must be sorted by start. Where
// two overlap, the later start wins for good: with one over beats 0 to 8 and another over 4 to 6,
// beat 7 gets the second one's end value.
double rampedValue(const std::vector<Ramp>& ramps, RampParameter parameter, double base, double beat) {
    double value = base;
    for (const Ramp& ramp : ramps) {
        if (ramp.parameter != parameter || beat < ramp.fromBeat) continue;
        if (beat >= ramp.toBeat) {
            value = ramp.to;
            continue;
        }
        const double x = (beat - ramp.fromBeat) / (ramp.toBeat - ramp.fromBeat);
        // Cutoff moves by equal ratios, heard as an even sweep: halfway from 200 to 800 Hz is 400
        // Hz. Gain is already in dB and moves linearly: halfway from -12 to 0 is -6.
        value = parameter == RampParameter::Cutoff ? ramp.from * std::pow(ramp.to / ramp.from, x)
                                                   : ramp.from + (ramp.to - ramp.from) * x;
    }
    return value;
}

}  // namespace music
