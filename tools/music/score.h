// The readable description of a piece of music: a few header values and voice lines that
// repeat a pattern of steps between two beats.
//
//   rate 44100            sample frames per second
//   tempo 125             beats per minute
//   length 220            beats
//   quality 0.0           Vorbis VBR quality, -0.1 .. 1.0
//   <instrument> <from beat> <to beat> <steps per beat> <token> ...
//
// Tokens repeat from <from> up to <to>, one per step: drums (kick, snare, hat) take x (hit) and
// . (rest); pitched instruments (bass, lead) take note names with octave (A1, C#3, Bb2) and .
// (rest). A word that starts with '#' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music {

enum class Instrument { Kick, Snare, Hat, Bass, Lead };

struct Voice {
    Instrument instrument;
    double fromBeat;
    double toBeat;
    int32_t stepsPerBeat;
    std::vector<int32_t> steps;  // per step: -1 rest, 0 hit (drums), MIDI note number (pitched)
    int32_t line;                // line of the description, for messages
};

struct Score {
    int32_t sampleRate = 44100;  // frames per second
    double tempo = 125;          // beats per minute
    double lengthBeats = 0;      // beats
    float quality = 0.0f;        // Vorbis VBR quality
    std::vector<Voice> voices;
};

// Parses a description. Answers false with "line N: what is wrong" in `error`.
bool parseScore(const std::string& text, Score& score, std::string& error);

// Frames of the rendered piece: length × 60 / tempo seconds, rounded up.
int64_t scoreFrameCount(const Score& score);

}  // namespace music
