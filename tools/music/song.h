// The readable description of a song: header values, instruments, patterns, the arrangement that
// places patterns on the beat grid, parameter ramps, and the named sections and hits the picture
// is timed to. content/music/song.txt is the example; the grammar:
//
//   include <file>                          another description file, relative to this one
//   tempo 125 | length 220 | rate 44100     beats per minute, beats, sample frames per second
//   quality 0.8                             Vorbis VBR quality (-0.1 .. 1; 0.8 ≈ 256 kbit/s)
//   loudness -14 | ceiling -1.5             integrated loudness target (LUFS), true-peak ceiling (dBTP)
//   delay-beats 0.75 | delay-feedback 0.4   ping-pong delay of the delay send
//   reverb-seconds 2.4 | duck-beats 0.5     reverb decay time (RT60), sidechain recovery time
//   high-shelf 10000 -3                     the master's high shelf: corner (Hz), gain above it (dB)
//   instrument <name> <kind> key=value ...  kinds: kick snare clap hat crash synth; indented
//                                           lines after it carry more key=value settings
//   pattern <name> <steps per beat>         followed by indented lines of steps
//   play <instrument> <pattern> <from beat> <to beat> [transpose semitones]
//   ramp <instrument|master> <cutoff|gain> <from beat> <to beat> <start value> <end value>
//   section <name> <beat>                   a section lasts until the next one (or the end)
//   hit <name> <beat>                       a moment the picture can sit on
//   cut <from beat> <to beat>               a gap: every sound that starts before <to>, its echoes
//                                           and reverb too, falls silent at <from> (a 5 ms fade)
//
// Steps: "." ends the sounding note, "-" holds it one more step, a note (A4, C#5, Bb2) or a chord
// (A3+C4+E4) starts one; drums take x (normal), X (accent), o (ghost), and a kick also takes a
// note, which tunes it (toms). A note or x may end in "!" (accent) or "?" (soft). "|" is a bar
// line and is ignored. A word starting with "#" starts a comment.
//
// A ramp moves a parameter from its start value at <from> to its end value at <to>: cutoff (Hz)
// moves exponentially and replaces the instrument's cutoff; gain (dB) moves linearly and adds to
// the instrument's gain (a gain of -120 dB or less is silence). Before its first ramp a parameter has the instrument's
// own value; after a ramp it keeps the ramp's end value until the next ramp begins.
//
// A cut is the breath before a drop: a master gain ramp would let the ringing notes and the reverb
// come back with the downbeat, a cut ends them for good, and what starts at <to> starts clean.
// Cuts may not overlap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music {

enum class Kind { Kick, Snare, Clap, Hat, Crash, Synth };
enum class Wave { Sine, Saw, Square, Triangle, Pulse, Noise };
enum class FilterMode { Off, Low, Band, High };
enum class RampParameter { Cutoff, Gain };

struct Ramp {
    RampParameter parameter;
    double fromBeat;  // beats
    double toBeat;    // beats
    double from;      // value at fromBeat (Hz or dB)
    double to;        // value at toBeat (Hz or dB)
};

// Every value has the default shown; key=value words in the description override them.
struct Instrument {
    std::string name;
    Kind kind = Kind::Synth;
    float gain = 0;              // dB
    float pan = 0;               // -1 left .. 1 right
    float spread = 0;            // random pan per note, ± this much
    float width = 0.5f;          // stereo spread of unison voices, 0 .. 1
    float reverb = 0;            // send level into the reverb, 0 .. 1
    float delay = 0;             // send level into the delay, 0 .. 1
    float duck = 0;              // depth of the sidechain ducking, 0 .. 1
    float sidechain = 0;         // 1: its notes drive the ducking
    // Oscillators (synth).
    Wave wave = Wave::Saw;       // oscillator A
    float duty = 0.5f;           // pulse width of the pulse wave, 0 .. 1
    float voices = 1;            // unison voices of oscillator A, 1 .. 9
    float detune = 0;            // spread of the unison voices (cents, outermost pair)
    Wave wave2 = Wave::Saw;      // oscillator B
    float mix2 = 0;              // level of oscillator B
    float semi2 = 0;             // pitch of oscillator B against A (semitones)
    float sub = 0;               // level of a sine one octave below
    float noise = 0;             // level of white noise added to the oscillators
    float octave = 0;            // shift of every note (octaves)
    float vibrato = 0;           // depth (semitones)
    float vibratoRate = 5.5f;    // Hz
    float vibratoDelay = 0.2f;   // seconds before the vibrato sets in
    float arpRate = 0;           // Hz; >0 plays a chord as a fast arpeggio on one voice (chip style)
    float drive = 0;             // saturation before the filter, 0 .. 1
    // Amplitude envelope (seconds, sustain as a level).
    float attack = 0.002f;
    float decay = 0.3f;
    float sustain = 1;
    float release = 0.05f;
    // Filter and its envelope (which rises in fattack, falls to zero in fdecay).
    FilterMode filter = FilterMode::Off;
    float cutoff = 20000;        // Hz
    float resonance = 0;         // 0 .. 1 (self-oscillation near 1)
    float envAmount = 0;         // octaves the filter envelope adds to the cutoff
    float filterAttack = 0.001f; // seconds
    float filterDecay = 0.2f;    // seconds
    float keytrack = 0;          // 1: the cutoff follows the note's pitch
    // Drums.
    float tune = 1;              // pitch multiplier of the drum's recipe
    float length = 1;            // decay-time multiplier of the drum's recipe
    float tone = 0.5f;           // drum's body against its noise, 0 .. 1
    std::vector<Ramp> ramps;     // in the order written
};

struct Note {
    int32_t instrument;            // index into Song::instruments
    double beat;                   // start (beats)
    double beats;                  // gate length (beats)
    std::vector<int32_t> pitches;  // MIDI note numbers (A4 = 69); empty for a drum's x
    float velocity;                // 0 .. 1
};

struct Cut {
    double fromBeat;  // silence from here (beats)
    double toBeat;    // sounds starting here or later are untouched (beats)
};

struct Cue {
    std::string name;
    double beat;     // start (beats)
    double endBeat;  // sections: start of the next section or the song's end; hits: same as beat
};

struct Song {
    int32_t sampleRate = 44100;   // frames per second
    double tempo = 125;           // beats per minute
    double lengthBeats = 0;       // beats
    float quality = 0.8f;         // Vorbis VBR quality
    float loudness = -14;         // integrated loudness target (LUFS)
    float ceiling = -1.5f;        // true-peak ceiling of the limiter (dBTP)
    float delayBeats = 0.75f;     // ping-pong delay time (beats)
    float delayFeedback = 0.4f;   // 0 .. 1
    float reverbSeconds = 2.4f;   // RT60
    float duckBeats = 0.5f;       // sidechain recovery (beats)
    float shelfHz = 10000;        // corner of the master's high shelf
    float shelfDb = 0;            // its gain above the corner; 0: no shelf
    std::vector<Instrument> instruments;
    std::vector<Note> notes;      // in the order the play lines produce them
    std::vector<Ramp> masterRamps;
    std::vector<Cut> cuts;        // in time order
    std::vector<Cue> sections;    // in time order
    std::vector<Cue> hits;        // in time order
};

// Reads a description from `path` (and the files it includes). Answers false with
// "<file>:<line>: what is wrong" in `error`.
bool loadSong(const std::string& path, Song& song, std::string& error);

// Parses description text; `name` labels messages, `directory` resolves includes.
bool parseSong(const std::string& text, const std::string& name, const std::string& directory, Song& song,
               std::string& error);

// Sample frames of the rendered song: as many as its length holds, so the last frame starts just
// before the final beat and a clock at the end of the stream reads that beat.
int64_t songFrameCount(const Song& song);

// Sample frame at which `beat` starts (rounded to the nearest frame).
int64_t frameOfBeat(const Song& song, double beat);

// Value of a ramped parameter at `beat`, or `base` before its first ramp.
double rampedValue(const std::vector<Ramp>& ramps, RampParameter parameter, double base, double beat);

}  // namespace music
