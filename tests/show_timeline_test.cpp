// The show's own timeline, whatever its content: what every track shows over the whole show, and
// which tracks a frame sends. The evaluation's rules on small timelines of their own are in
// timeline_eval_test.cpp; here they are held against the show's data as it is built.
#include "tests/timeline_test_support.h"
#include "timeline/frame_values.h"
#include "timeline/scene_schedule.h"
#include "timeline/show_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const timeline::Timeline& show = timeline::show;

std::vector<float> showAt(int32_t track, int32_t t) {
    RecordingSink sink;
    timeline::evaluateTrack(show, track, t, sink);
    return sink.calls.empty() ? std::vector<float>{} : sink.calls[0].value;
}

// The floats of value slot `slot` of `track` (0: the default, 1 + j: key j).
std::vector<float> slot(int32_t track, int32_t slot) {
    const int32_t floats = timeline::floatsPerValue(show.tracks[track].type);
    const float* v = show.values + show.trackFirstValue[track] + slot * floats;
    return {v, v + floats};
}

// Whether a clip of `track` listed before clip `before` (all of them when -1) holds t.
bool heldByClip(int32_t track, int32_t t, int32_t before = -1) {
    const int32_t end = before < 0 ? show.trackFirstClip[track + 1] : before;
    for (int32_t c = show.trackFirstClip[track]; c < end; ++c)
        if (show.clips[c].start <= t && t <= show.clips[c].end) return true;
    return false;
}

std::string nameOf(int32_t track) { return timeline::showTrackNames[track]; }

// Every track, every twentieth of a beat of the show: a value of its type with every component
// finite (a NaN or an infinity would reach the shaders), a truth value 0 or 1, and its default
// wherever no clip holds the time.
TEST(ShowTimeline, EveryTrackShowsAFiniteValueOfItsTypeAndItsDefaultOutsideItsClips) {
    for (int32_t track = 0; track < show.trackCount; ++track) {
        const timeline::ValueTypeInfo* type = timeline::valueTypeInfo(show.tracks[track].type);
        ASSERT_NE(type, nullptr) << nameOf(track);
        const std::vector<float> fallback = slot(track, 0);
        int32_t wrong = 0;
        for (int32_t t = 0; t <= ShowEndTime && wrong < 3; t += 50) {
            const std::vector<float> v = showAt(track, t);
            ASSERT_EQ(v.size(), static_cast<size_t>(type->floats)) << nameOf(track) << " at " << t;
            for (float x : v) {
                if (!std::isfinite(x) || (type->truth && x != 0.0f && x != 1.0f)) {
                    ADD_FAILURE() << nameOf(track) << " at " << t << " shows " << x;
                    ++wrong;
                }
            }
            if (!heldByClip(track, t) && v != fallback) {
                ADD_FAILURE() << nameOf(track) << " at " << t << " is outside its clips but not at its default";
                ++wrong;
            }
        }
    }
}

// A Step clip shows each of its keys from the key's time on, where no clip listed before it holds
// that time (the first listed wins).
TEST(ShowTimeline, AStepClipShowsEachKeyAtItsTime) {
    int32_t keys = 0;
    for (int32_t track = 0; track < show.trackCount; ++track) {
        int32_t key = 0;  // of the track, across its clips
        for (int32_t c = show.trackFirstClip[track]; c < show.trackFirstClip[track + 1]; ++c) {
            const timeline::Clip& clip = show.clips[c];
            for (int32_t k = 0; k < clip.keyCount; ++k, ++key) {
                const int32_t t = clip.start + show.keyTimes[show.trackFirstKey[track] + key];
                const bool next = k + 1 < clip.keyCount && show.keyTimes[show.trackFirstKey[track] + key + 1] == t - clip.start;
                if (clip.mode != timeline::Step || t > clip.end || heldByClip(track, t, c) || next) continue;
                EXPECT_EQ(showAt(track, t), slot(track, 1 + key)) << nameOf(track) << " at " << t;
                ++keys;
            }
        }
    }
    EXPECT_GT(keys, 0) << "the show has Step keys to check";
}

// A frame sends one value for each track with a location, to a location of its own; filtered by
// a program's declared set it sends exactly the tracks at those locations.
TEST(ShowTimeline, EachFrameSendsEveryBoundTrackOnceOrOnlyTheDeclaredOnes) {
    std::set<int32_t> bound;
    for (int32_t t = 0; t < show.trackCount; ++t) {
        const int32_t location = show.tracks[t].location;
        if (location >= 0) {
            EXPECT_TRUE(bound.insert(location).second) << nameOf(t) << ": location " << location << " twice";
        }
    }
    RecordingSink all;
    timeline::evaluate(show, 100156, all);
    EXPECT_EQ(all.calls.size(), bound.size());

    timeline::LocationSet godrays;
    size_t declared = 0;
    for (int32_t t = 0; t < show.trackCount; ++t) {
        if (nameOf(t).rfind("post_godray", 0) == 0 && show.tracks[t].location >= 0) {
            godrays.add(show.tracks[t].location);
            ++declared;
        }
    }
    ASSERT_GT(declared, 0u) << "the godrays' parameters are animated";
    RecordingSink some;
    timeline::evaluate(show, 100156, some, godrays);
    EXPECT_EQ(some.calls.size(), declared);
    for (const auto& call : some.calls) EXPECT_TRUE(godrays.contains(call.location));

    // The frame's values hold the same: every bound track's value at its location.
    timeline::FrameValues frame;
    timeline::evaluateFrame(show, 100156, frame);
    for (const auto& call : all.calls) {
        const float* held = frame.at(call.location);
        ASSERT_NE(held, nullptr) << call.location;
        EXPECT_EQ(std::vector<float>(held, held + frame.floats[call.location]), call.value) << call.location;
    }
}

}  // namespace
