/*
 * Answers for one clip which key, time, ease flags and value stand at an index, and sends stored
 * values of a track to the sink. ClipKeys::of fixes the offsets and the two virtual-key flags
 * once, and the other methods only read them. A value is reached from keySlot through slotOf to
 * slotValue, where slot 0 of a track holds its default and the keys follow it.
 */
#include "timeline/clip_keys.h"

#include <cmath>

namespace timeline {

ClipKeys ClipKeys::of(const Timeline& timeline, int32_t track, int32_t clip, int32_t before) {
    const Clip& c = timeline.clips[clip];
    int32_t firstKey = timeline.trackFirstKey[track] + before;
    int32_t n = c.keyCount;
    int32_t length = c.end - c.start;
    // Key 0 sits one slot later than its place among the track's keys because slot 0 is the
    // default. With n = 0 both flags short-circuit to false, so a clip without keys reads no key
    // time.
    return ClipKeys{timeline,
                    track,
                    firstKey,
                    before + 1,
                    n,
                    length,
                    n > 0 && timeline.keyTimes[firstKey] != 0,
                    n > 0 && timeline.keyTimes[firstKey + n - 1] != length};
}

int32_t ClipKeys::keyTime(int32_t k) const {
    if (k == -1 && hasLeadIn) return 0;
    if (k < 0) return -1;
    if (k == keyCount && hasTail) return length;
    if (k < keyCount) return timeline.keyTimes[firstKey + k];
    return -1;
}

int32_t ClipKeys::keySlot(int32_t k) const {
    if (k == -1 && hasLeadIn) return KeyDefault;
    if (k < 0) return KeyMissing;
    if (k == keyCount && hasTail) return KeyDefault;
    if (k < keyCount) return k;
    return KeyMissing;
}

uint8_t ClipKeys::easeIn(int32_t k) const { return k >= 0 && k < keyCount ? timeline.keyEaseIn[firstKey + k] : 0; }
uint8_t ClipKeys::easeOut(int32_t k) const { return k >= 0 && k < keyCount ? timeline.keyEaseOut[firstKey + k] : 0; }

int32_t ClipKeys::slotOf(int32_t k) const {
    int32_t slot = keySlot(k);
    return slot == KeyDefault ? 0 : firstSlot + slot;
}

const float* ClipKeys::value(int32_t k) const { return slotValue(timeline, track, slotOf(k)); }

bool ClipKeys::valuesEqual(int32_t a, int32_t b) const {
    if (keySlot(a) == KeyMissing || keySlot(b) == KeyMissing) return false;
    int32_t n = floatsPerValue(timeline.tracks[track].type);
    // Without this an unknown type would compare no components and count as equal.
    if (n == 0) return false;
    const float* va = value(a);
    const float* vb = value(b);
    for (int32_t i = 0; i < n; ++i) {
        // Negated so that a NaN difference counts as unequal.
        if (!(std::fabs(va[i] - vb[i]) < ValueEpsilon)) return false;
    }
    return true;
}

const float* slotValue(const Timeline& timeline, int32_t track, int32_t slot) {
    int32_t n = floatsPerValue(timeline.tracks[track].type);
    return timeline.values + timeline.trackFirstValue[track] + n * slot;
}

void sendValue(const Timeline& timeline, int32_t track, const float* components, UniformSink& sink) {
    const Track& t = timeline.tracks[track];
    int32_t n = floatsPerValue(t.type);
    if (n > 0) sink.send(t.location, n, components);
}

void sendSlot(const Timeline& timeline, int32_t track, int32_t slot, UniformSink& sink) {
    if (floatsPerValue(timeline.tracks[track].type) == 0) return;
    sendValue(timeline, track, slotValue(timeline, track, slot), sink);
}

}  // namespace timeline
