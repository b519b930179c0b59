/*
 * Turns a time into a value for a track's location. evaluate walks the tracks, evaluateTrack finds
 * a clip holding the time and counts the keys before it, and evaluateClip picks the keys around
 * the time and sends a held, blended or splined value. When a clip answers false the search goes
 * on to the later clips, and the default in slot 0 is sent if none can be used.
 */
#include "timeline/evaluate.h"

#include "timeline/clip_keys.h"
#include "timeline/interpolate.h"

namespace timeline {

namespace {

// Smallest k in 0 … n whose key time is at or after diff; −1 when there is none.
int32_t firstKeyAtOrAfter(const ClipKeys& keys, int32_t diff) {
    for (int32_t k = 0; k <= keys.keyCount; ++k) {
        int32_t time = keys.keyTime(k);
        if (time >= 0 && time >= diff) return k;
    }
    return -1;
}

// Key k lies later than key p, so the divisor is above 0: keys at 500 and 1500 with diff 750 give
// 0.25.
float fraction(const ClipKeys& keys, int32_t diff, int32_t p, int32_t k) {
    int32_t u = keys.keyTime(p);
    return static_cast<float>(diff - u) / static_cast<float>(keys.keyTime(k) - u);
}

// Sends the value of the clip at diff; answers false when the clip cannot be used.
bool evaluateClip(const ClipKeys& keys, ClipMode mode, int32_t diff, UniformSink& sink) {
    const Timeline& tl = keys.timeline;
    if (mode == Step) {
        // Searching from the back finds the latest key already reached, and the last one holds to
        // the clip's end since the virtual tail is ignored; before the first key the default
        // shows.
        for (int32_t k = keys.keyCount - 1; k >= 0; --k) {
            if (tl.keyTimes[keys.firstKey + k] <= diff) {
                sendSlot(tl, keys.track, keys.firstSlot + k, sink);
                return true;
            }
        }
        sendSlot(tl, keys.track, 0, sink);
        return true;
    }
    if (mode != Linear && mode != Spline) return false;

    int32_t k = firstKeyAtOrAfter(keys, diff);
    if (k < 0) return false;
    int32_t p = k - 1;
    if (keys.keySlot(p) == KeyMissing) {
        // Only when the first key sits at 0 and diff is 0: that key's value, nothing to blend.
        sendSlot(tl, keys.track, keys.firstSlot, sink);
        return true;
    }
    if (mode == Linear) {
        float e = ease(fraction(keys, diff, p, k), keys.easeOut(p), keys.easeIn(k));
        interpolateTwo(keys, p, k, e, sink);
        return true;
    }

    int32_t q = k;
    // Equal ends are held: the spline divides by an interval taken from their distance.
    if (keys.valuesEqual(p, q)) {
        sendSlot(tl, keys.track, keys.slotOf(q), sink);
        return true;
    }
    // Neighbours equal to the segment's ends are stepped over; the walk stops at the latest on an
    // index without a key, where valuesEqual answers false.
    int32_t p0 = k - 2;
    while (keys.valuesEqual(p0, p)) --p0;
    int32_t p3 = k + 1;
    while (keys.valuesEqual(q, p3)) ++p3;
    float e = ease(fraction(keys, diff, p, k), keys.easeOut(p), keys.easeIn(q));
    interpolateSpline(keys, p0, p, q, p3, e, sink);
    return true;
}

}  // namespace

void evaluateTrack(const Timeline& timeline, int32_t track, int32_t t, UniformSink& sink) {
    int32_t firstClip = timeline.trackFirstClip[track];
    int32_t endClip = timeline.trackFirstClip[track + 1];
    int32_t before = 0;
    for (int32_t c = firstClip; c < endClip; ++c) {
        const Clip& clip = timeline.clips[c];
        if (clip.start <= t && t <= clip.end) {
            ClipKeys keys = ClipKeys::of(timeline, track, c, before);
            if (evaluateClip(keys, clip.mode, t - clip.start, sink)) return;
        }
        before += clip.keyCount;
    }
    sendSlot(timeline, track, 0, sink);
}

void evaluate(const Timeline& timeline, int32_t t, UniformSink& sink) {
    for (int32_t track = 0; track < timeline.trackCount; ++track) {
        if (timeline.tracks[track].location == -1) continue;
        evaluateTrack(timeline, track, t, sink);
    }
}

void evaluate(const Timeline& timeline, int32_t t, UniformSink& sink, const LocationSet& declared) {
    for (int32_t track = 0; track < timeline.trackCount; ++track) {
        int32_t location = timeline.tracks[track].location;
        if (location == -1 || !declared.contains(location)) continue;
        evaluateTrack(timeline, track, t, sink);
    }
}

}  // namespace timeline
