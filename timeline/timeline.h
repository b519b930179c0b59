// The animation data of the show: nine flat constant arrays that index each other.
//
// A track is one tweakable shader parameter (value type, uniform location or none, a default and
// a run of clips); a clip spans absolute demo time and owns a run of keys; a key has a time
// relative to its clip, a value and two easing flags. Per track, keys are numbered across its
// clips in table order, and its values sit in slots of floatsPerValue(type) floats: slot 0 is
// the default, slot 1 + j the value of key j.
#pragma once

#include "timeline/value_types.h"

#include <cstdint>

namespace timeline {

// Stored as a signed 32-bit code; a clip with another code is invisible to the evaluator.
enum ClipMode : int32_t {
    Step = 0,    // hold the last key at or before the time
    Linear = 1,  // blend the two bracketing keys by an eased fraction
    Spline = 2,  // centripetal Catmull-Rom through four keys, eased
};

struct Track {
    ValueType type;    // value type code
    int32_t location;  // uniform location, or -1 for a parameter baked into the shaders
};

struct Clip {
    int32_t start;     // MilliBeats, absolute, inclusive
    int32_t end;       // MilliBeats, absolute, inclusive
    ClipMode mode;     // mode code
    int32_t keyCount;  // keys owned by the clip, at least 1
};

struct Timeline {
    int32_t trackCount;
    const Track* tracks;              // trackCount entries
    const int32_t* trackFirstClip;    // trackCount + 1 prefix entries into clips
    const Clip* clips;
    const int32_t* trackFirstKey;     // trackCount + 1 prefix entries into the three key arrays
    const int32_t* keyTimes;          // MilliBeats after the clip's start
    const uint8_t* keyEaseIn;         // 1: the segment ending at this key arrives with zero slope
    const uint8_t* keyEaseOut;        // 1: the segment starting at this key leaves with zero slope
    const int32_t* trackFirstValue;   // trackCount + 1 prefix entries into values
    const float* values;              // per track: the default, then one value per key
};

constexpr int32_t MaxLocation = 191;  // highest uniform location a LocationSet can hold

// A set of uniform locations 0 … MaxLocation, e.g. those a linked program declares.
struct LocationSet {
    uint64_t bits[3] = {0, 0, 0};

    constexpr void add(int32_t location) {
        if (location >= 0 && location <= MaxLocation) bits[location / 64] |= uint64_t{1} << (location % 64);
    }
    constexpr bool contains(int32_t location) const {
        return location >= 0 && location <= MaxLocation && ((bits[location / 64] >> (location % 64)) & 1u) != 0;
    }
    static constexpr LocationSet all() {
        LocationSet s;
        s.bits[0] = s.bits[1] = s.bits[2] = ~uint64_t{0};
        return s;
    }
};

}  // namespace timeline
