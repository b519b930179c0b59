// The instruments' voices: how one note of an instrument sounds. Drums play a fixed recipe shaped
// by tune, length and tone and ring out whatever the gate; synth notes follow the gate through
// their envelope. Every voice starts and ends at zero, so no note clicks.
#pragma once

#include "tools/music/effects.h"
#include "tools/music/song.h"

#include <cstdint>

namespace music {

double noteFrequency(double midiNote);

// Adds note `noteIndex` of `song` into `bus` and answers the frame after the last one it touched.
// The note index seeds the voice's noise and unison phases.
size_t renderNote(const Song& song, const Note& note, size_t noteIndex, StereoBuffer& bus);

}  // namespace music
