// Evaluation of the timeline at one demo time: for every track with a location, find the clip
// that contains the time (the first listed wins at a shared boundary), pick the keys around it
// as the clip's mode demands, and send the value. Outside all of its clips a track shows its
// default. Stateless: every call works from the constant arrays alone.
#pragma once

#include "timeline/timeline.h"
#include "timeline/uniform_sink.h"

#include <cstdint>

namespace timeline {

// Sends one value per track with a location, in track order. t ≥ 0, MilliBeats.
void evaluate(const Timeline& timeline, int32_t t, UniformSink& sink);
// The same, skipping tracks whose location is not in `declared` (e.g. not used by the program).
void evaluate(const Timeline& timeline, int32_t t, UniformSink& sink, const LocationSet& declared);
// Sends the value of one track at t, whatever its location.
void evaluateTrack(const Timeline& timeline, int32_t track, int32_t t, UniformSink& sink);

}  // namespace timeline
