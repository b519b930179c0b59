// The keys of the clip under evaluation, seen through the indices −1 … n: −1 is the virtual
// lead-in key (the default at time 0, present when the first key is later), 0 … n − 1 the clip's
// own keys, n the virtual tail (the default at the clip's end, present when the last key is
// earlier). Any other index has no key.
#pragma once

#include "timeline/timeline.h"
#include "timeline/uniform_sink.h"

#include <cstdint>

namespace timeline {

constexpr int32_t KeyDefault = -1;       // keySlot of a virtual key: the track's default
constexpr int32_t KeyMissing = -2;       // keySlot of an index without a key
constexpr float ValueEpsilon = 5e-5f;    // components closer than this count as equal

struct ClipKeys {
    const Timeline& timeline;
    int32_t track;
    int32_t firstKey;   // index of the clip's key 0 in the key arrays
    int32_t firstSlot;  // value slot of the clip's key 0 (keys of earlier clips + 1)
    int32_t keyCount;   // n
    int32_t length;     // end − start, MilliBeats
    bool hasLeadIn;
    bool hasTail;

    // The clip `clip` of `track`, whose earlier-listed clips hold `before` keys.
    static ClipKeys of(const Timeline& timeline, int32_t track, int32_t clip, int32_t before);

    int32_t keyTime(int32_t k) const;  // MilliBeats after the clip start, or −1 without a key
    int32_t keySlot(int32_t k) const;  // index into the clip's keys, KeyDefault or KeyMissing
    uint8_t easeIn(int32_t k) const;
    uint8_t easeOut(int32_t k) const;
    // Value slot of key index k (0 for a virtual key); only for indices that have a key.
    int32_t slotOf(int32_t k) const;
    // The floats of key index k; only for indices that have a key.
    const float* value(int32_t k) const;
    // True when both indices have keys whose values agree within ValueEpsilon in every component.
    bool valuesEqual(int32_t a, int32_t b) const;
};

// The floats of slot `slot` of `track`.
const float* slotValue(const Timeline& timeline, int32_t track, int32_t slot);
// Sends the stored value of a slot to the track's location (nothing for an unknown type).
void sendSlot(const Timeline& timeline, int32_t track, int32_t slot, UniformSink& sink);
// Sends a computed value of the track's type to its location.
void sendValue(const Timeline& timeline, int32_t track, const float* components, UniformSink& sink);

}  // namespace timeline
