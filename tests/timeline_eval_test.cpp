// Evaluation of clips and keys, on small timelines of its own.
#include "tests/timeline_test_support.h"
#include "timeline/clip_keys.h"
#include "timeline/float_trig.h"
#include "timeline/interpolate.h"
#include "timeline/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using timeline::blendSpline;
using timeline::blendTwo;

// The expected pairs are mirror images: easing on leaving alone gives 0.171875 at 0.25, and easing
// on arriving alone gives 1 − 0.171875 = 0.828125 at 0.75. With one flag set, the half away from
// the eased end stays linear, so leaving alone maps 0.75 to 0.75.
TEST(Ease, CurvesOfTheFourFlagCombinations) {
    struct Case {
        float x;
        bool leaving, arriving;
        float expected;
    } cases[] = {
        {0.25f, true, true, 0.103515625f}, {0.25f, true, false, 0.171875f}, {0.75f, false, true, 0.828125f},
        {0.75f, true, false, 0.75f},       {0.5f, true, true, 0.5f},        {0.5f, true, false, 0.5f},
        {0.5f, false, true, 0.5f},         {0.3f, false, false, 0.3f},
    };
    // Exact comparison works because the eased results are short binary fractions (0.171875 is
    // 11/64), and without flags x comes back unchanged.
    for (const Case& c : cases) EXPECT_EQ(timeline::ease(c.x, c.leaving, c.arriving), c.expected) << c.x;
    // Bit 0 stands for leaving and bit 1 for arriving, so 0 … 3 runs through the four
    // combinations. The ends must be exactly 0 and 1, or a segment would miss its keys' values.
    for (int flags = 0; flags < 4; ++flags) {
        EXPECT_EQ(timeline::ease(0.0f, flags & 1, flags & 2), 0.0f);
        EXPECT_EQ(timeline::ease(1.0f, flags & 1, flags & 2), 1.0f);
    }
}

TEST(Slerp, ShorterArcTinyAnglesAndExtrapolation) {
    using timeline::Quaternion;
    // sin 45° and cos 45°: a quaternion holds half the rotation angle, so {0, 0, h, h} is a
    // quarter turn about z.
    const float h = std::sqrt(0.5f);
    Quaternion identity{};
    Quaternion quarterZ{0, 0, h, h};
    // A quaternion and its negation are one rotation: the first operand comes back.
    Quaternion q{0.1f, 0.2f, 0.3f, std::sqrt(1.0f - 0.14f)};
    // The dot product of the two is −1. Taking the shorter arc flips the second operand, which
    // then coincides with q, so the fraction 0.3 has no influence.
    Quaternion r = timeline::slerp(q, -1.0f * q, 0.3f);
    EXPECT_FLOAT_EQ(r.x, q.x);
    EXPECT_FLOAT_EQ(r.w, q.w);
    // Below SlerpMinAngle: the normalised linear blend.
    Quaternion near{0, 0, std::sin(0.0002f), std::cos(0.0002f)};
    // The two quaternions are 0.0002 radians apart, where dividing by the sine of the angle would
    // lose precision. The comparison is exact because both sides should do the same arithmetic.
    Quaternion blended = timeline::slerp(identity, near, 0.5f);
    Quaternion expected = timeline::normalize(0.5f * identity + 0.5f * near);
    EXPECT_EQ(blended.z, expected.z);
    EXPECT_EQ(blended.w, expected.w);
    // Outside 0 … 1 the arc continues: twice a quarter turn about z is a half turn.
    Quaternion half = timeline::slerp(identity, quarterZ, 2.0f);
    // The half angle goes from 45° to 90°, hence z = sin 90° = 1 and w = cos 90° = 0.
    EXPECT_NEAR(half.z, 1.0f, 1e-6f);
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    Quaternion back = timeline::slerp(identity, quarterZ, -1.0f);
    // A fraction of −1 runs the same arc backwards, to a half angle of −45°: z changes its sign
    // and w does not.
    EXPECT_NEAR(back.z, -h, 1e-6f);
    EXPECT_NEAR(back.w, h, 1e-6f);
    // Normalising nothing gives the identity.
    Quaternion zero = timeline::normalize(Quaternion{0, 0, 0, 0});
    EXPECT_EQ(zero.w, 1.0f);
    EXPECT_EQ(zero.x, 0.0f);
}

// Units in the last place between a float result and the exact one (in double).
double ulpsOff(float got, double exact) {
    // The error is taken against the unrounded double, so even a correctly rounded float scores up
    // to 0.5. Rounding serves just to find the size of a unit at this magnitude.
    const float rounded = static_cast<float>(exact);
    // The unit is the gap to the next float away from zero. For an exact result of 0 that gap is
    // the smallest denormal, so anything but 0 would score enormously.
    const double ulp = double(std::nextafter(std::fabs(rounded), INFINITY)) - std::fabs(double(rounded));
    return std::fabs(double(got) - exact) / ulp;
}

// The evaluation's own sine and arc tangent, on the ranges slerp gives them (angles of a few
// turns at most; arc cosines of 0 … 1) and on a grid around the origin; the quadrants' edges.
TEST(FloatTrig, WithinTwoAndAHalfUnitsOfTheExactResult) {
    double worstSine = 0, worstArcCos = 0, worstGrid = 0;
    // Steps of 0.00004 up to 200000 cover −8 … 8 radians, somewhat more than a full turn either
    // way, including the zero crossings at ±π where relative accuracy is hardest to keep.
    for (int32_t i = -200000; i <= 200000; ++i) {
        const float x = float(i) * 4.0e-5f;
        if (x != 0.0f) worstSine = std::max(worstSine, ulpsOff(timeline::sine(x), std::sin(double(x))));
    }
    // With d as a cosine and y = √(1 − d²) as the matching sine, the arc tangent of y over d is
    // the arc cosine of d.
    for (int32_t i = 0; i <= 200000; ++i) {
        const float d = float(i) / 200000.0f, y = std::sqrt(1.0f - d * d);
        worstArcCos = std::max(worstArcCos, ulpsOff(timeline::arcTangent2(y, d), std::atan2(double(y), double(d))));
    }
    // The two axes have different steps, 0.031 and 0.047, so the grid meets many slopes in all
    // four quadrants as well as both axes. The origin is left out here and checked by itself
    // below.
    for (int32_t i = -300; i <= 300; ++i)
        for (int32_t j = -300; j <= 300; ++j) {
            const float y = float(i) * 0.031f, x = float(j) * 0.047f;
            if (x != 0.0f || y != 0.0f)
                worstGrid = std::max(worstGrid, ulpsOff(timeline::arcTangent2(y, x), std::atan2(double(y), double(x))));
        }
    EXPECT_LE(worstSine, 2.5);
    EXPECT_LE(worstArcCos, 2.5);
    EXPECT_LE(worstGrid, 2.5);
    const float pi = 3.14159265f, halfPi = 1.57079633f;
    EXPECT_EQ(timeline::sine(0.0f), 0.0f);
    EXPECT_EQ(timeline::sine(halfPi), 1.0f);
    EXPECT_EQ(timeline::sine(-halfPi), -1.0f);
    // The float nearest to π lies about 8.7e-8 above it, so its true sine is about −8.7e-8 and not
    // 0; that is why this check has a tolerance.
    EXPECT_NEAR(timeline::sine(pi), 0.0f, 1e-7f);
    EXPECT_EQ(timeline::arcTangent2(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(timeline::arcTangent2(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(timeline::arcTangent2(1.0f, 0.0f), halfPi);
    EXPECT_EQ(timeline::arcTangent2(-1.0f, 0.0f), -halfPi);
    // A y of positive zero on the negative x axis belongs to the upper side of the cut, hence +π
    // and not −π.
    EXPECT_EQ(timeline::arcTangent2(0.0f, -1.0f), pi);
    EXPECT_EQ(timeline::arcTangent2(1.0f, 1.0f), pi / 4);
    EXPECT_EQ(timeline::arcTangent2(-1.0f, -1.0f), -3 * pi / 4);
}

TEST(Spline, ScalarCurvesThroughFourKeys) {
    // The outer keys are passed by pointer because null means that there is no such neighbour; the
    // two keys of the segment itself must exist and are plain values.
    auto spline = [](const float* p0, float p1, float p2, const float* p3, float e) {
        float out = 0;
        EXPECT_TRUE(blendSpline(timeline::Float, p0, &p1, &p2, p3, e, &out));
        return out;
    };
    float minusOne = -1.0f, five = 5.0f, half = 0.5f, two = 2.0f;
    // The distances between the keys are 1, 1 and 4. A Catmull-Rom curve with their square roots
    // 1, 1 and 2 as knot intervals gives 0.458333 at the middle, where equal intervals would give
    // 0.3125.
    EXPECT_NEAR(spline(&minusOne, 0.0f, 1.0f, &five, 0.5f), 0.458333f, 1e-6f);
    float zero = 0.0f;
    // Here the distances are all 0.5, so the intervals are equal and the uniform formula applies:
    // (−0 + 9 · 0.5 + 9 · 1 − 0.5) / 16 = 0.8125.
    EXPECT_NEAR(spline(&zero, 0.5f, 1.0f, &half, 0.5f), 0.8125f, 1e-6f);
    // Both neighbours missing: the reflections −1 and 2 make an eased straight blend.
    for (float e : {0.0f, 0.1f, 0.25f, 0.7f, 1.0f}) {
        // Reflection gives 2 · 0 − 1 = −1 and 2 · 1 − 0 = 2. The four points are then evenly
        // spaced on a line, so the curve returns e itself.
        EXPECT_NEAR(spline(nullptr, 0.0f, 1.0f, nullptr, e), e, 1e-6f) << e;
        EXPECT_EQ(spline(nullptr, 0.0f, 1.0f, nullptr, e), spline(&minusOne, 0.0f, 1.0f, &two, e));
    }
}

TEST(Spline, RotationsReflectByTheDoubleAndEndOnTheirKeys) {
    const float* none = nullptr;
    float p1[4] = {0, 0, 0, 1};
    float p2[4] = {0, std::sin(0.3f), 0, std::cos(0.3f)};
    float p3[4] = {std::sin(0.2f), 0, 0, std::cos(0.2f)};
    timeline::Quaternion a{p1[0], p1[1], p1[2], p1[3]}, b{p2[0], p2[1], p2[2], p2[3]};
    // P1 is the identity and P2 has the half angle 0.3 about y, so the double has −0.3 about y: as
    // far from P1 as P2 is, on the other side.
    timeline::Quaternion d = timeline::doubled(b, a);  // 2(P2·P1)P1 − P2
    float doubled[4] = {d.x, d.y, d.z, d.w};
    float viaMissing[4], viaDouble[4];
    blendSpline(timeline::Quat, none, p1, p2, p3, 0.4f, viaMissing);
    blendSpline(timeline::Quat, doubled, p1, p2, p3, 0.4f, viaDouble);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viaMissing[i], viaDouble[i]);
    float start[4], end[4];
    blendSpline(timeline::Quat, none, p1, p2, p3, 0.0f, start);
    blendSpline(timeline::Quat, none, p1, p2, p3, 1.0f, end);
    // Magnitudes are compared because the blend may return a key or its negation, which are the
    // same rotation.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(start[i]), std::fabs(p1[i]), 1e-5f);
        EXPECT_NEAR(std::fabs(end[i]), std::fabs(p2[i]), 1e-5f);
    }
}

// Zero knot intervals between rotation keys (q next to −q): the segment holds its start key and
// a neighbour at the same rotation as its segment end is replaced by the reflection.
TEST(Spline, RotationKeysOfOneRotationGiveFiniteValues) {
    float q[4] = {0, 0, 0, 1};
    float minusQ[4] = {0, 0, 0, -1};
    float other[4] = {std::sin(0.2f), 0, 0, std::cos(0.2f)};
    float out[4];
    // The segment's own ends are one rotation, so its knot interval is zero and must not be
    // divided by.
    blendSpline(timeline::Quat, other, q, minusQ, other, 0.5f, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], q[i]);

    float withOuterTwin[4], withReflection[4];
    // Now the zero interval lies before the segment: the outer neighbour −q is the same rotation
    // as the start q, so the result must equal that of a missing neighbour.
    blendSpline(timeline::Quat, minusQ, q, other, nullptr, 0.5f, withOuterTwin);
    blendSpline(timeline::Quat, nullptr, q, other, nullptr, 0.5f, withReflection);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(withOuterTwin[i]));
        EXPECT_EQ(withOuterTwin[i], withReflection[i]);
    }
}

TEST(Clips, VirtualKeysStepKeysAndFirstKeyAtZero) {
    // Key times count from the clip's start, so the first key stands at 1500. Where a Linear clip
    // has no key at 0 or at its length, the parameter's default acts as a key there; the last
    // parameter has real keys at both ends and needs neither.
    SmallTimeline tl(R"(
param aman_2D_camera_width_qx_float Float 64 = 10
  clip 1000 2000 Linear
    key 500 20           # lead-in from the default at 1000, tail back to it at 2000
param camera_focal_length Float 70 = -1
  clip 0 1000 Step
    key 0 1
    key 500 2
  clip 2000 3000 Step
    key 400 7            # the default until the first key
param camera_shake_intensity_qx_float Float 66 = 0
  clip 0 1000 Linear
    key 0 4
    key 1000 8
)");
    struct Case {
        const char* name;
        int32_t t;
        float expected;
    } cases[] = {
        {"aman_2D_camera_width_qx_float", 1000, 10.0f},   {"aman_2D_camera_width_qx_float", 1250, 15.0f},
        {"aman_2D_camera_width_qx_float", 1500, 20.0f},   {"aman_2D_camera_width_qx_float", 1750, 15.0f},
        {"aman_2D_camera_width_qx_float", 2000, 10.0f},   {"camera_focal_length", 499, 1.0f},
        {"camera_focal_length", 500, 2.0f},               {"camera_focal_length", 1000, 2.0f},
        {"camera_focal_length", 1001, -1.0f},             {"camera_focal_length", 2399, -1.0f},
        {"camera_focal_length", 2400, 7.0f},              {"camera_shake_intensity_qx_float", 0, 4.0f},
        {"camera_shake_intensity_qx_float", 250, 5.0f},   {"camera_shake_intensity_qx_float", 1000, 8.0f},
    };
    // At 1250 the first clip is halfway from the default 10 to 20, hence 15. A clip includes its
    // end: the Step clip still gives 2 at 1000 and falls back to the default −1 at 1001.
    for (const Case& c : cases) EXPECT_EQ(tl.scalarAt(c.name, c.t), c.expected) << c.name << " at " << c.t;
}

TEST(Clips, EasingFlagsShapeTheSegment) {
    SmallTimeline tl(R"(
param aman_2D_camera_width_qx_float Float 64 = 0
  clip 0 1000 Linear
    key 0 0 ease-out
    key 1000 1 ease-in
)");
    // The start key's ease-out acts as leaving and the end key's ease-in as arriving. The values
    // run from 0 to 1, so the result is the eased fraction itself.
    EXPECT_EQ(tl.scalarAt("aman_2D_camera_width_qx_float", 250), timeline::ease(0.25f, true, true));
}

TEST(Clips, SplineHoldsFlatSegmentsAndSkipsRepeatedNeighbours) {
    SmallTimeline tl(R"(
param aman_2D_camera_width_qx_float Float 64 = 0
  clip 0 3000 Spline
    key 0 1
    key 1000 1.00004     # within ValueEpsilon of the previous key: held
    key 2000 3
    key 3000 3.00001
param camera_focal_length Float 70 = 0
  clip 0 3000 Spline
    key 0 0
    key 1000 1
    key 2000 1           # repeats the segment end: the far neighbour is the next different key
    key 3000 4
)");
    EXPECT_EQ(tl.scalarAt("aman_2D_camera_width_qx_float", 0), 1.0f);
    // A flat segment takes the value of its end key once past its start: 1 at time 0, then 1.00004
    // without any curve between.
    EXPECT_EQ(tl.scalarAt("aman_2D_camera_width_qx_float", 500), 1.00004f);
    EXPECT_EQ(tl.scalarAt("aman_2D_camera_width_qx_float", 999), 1.00004f);

    float p1 = 0, p2 = 1, p3 = 4, repeated = 1, expected = 0, unskipped = 0;
    blendSpline(timeline::Float, nullptr, &p1, &p2, &p3, 0.5f, &expected);
    // The curve that would result if the repeated key at 2000 served as the far neighbour. It must
    // differ from the expected one, or the test could not tell whether the key is skipped.
    blendSpline(timeline::Float, nullptr, &p1, &p2, &repeated, 0.5f, &unskipped);
    EXPECT_EQ(tl.scalarAt("camera_focal_length", 500), expected);
    EXPECT_NE(expected, unskipped);
    // The segment 1000 … 2000 between equal keys holds.
    EXPECT_EQ(tl.scalarAt("camera_focal_length", 1500), 1.0f);
    // Segment 1.00004 … 3: the key before it repeats its start and the key after it repeats its
    // end, so both neighbours run out and are reflected.
    float reflected = 0, k1 = 1.00004f, k2 = 3;
    blendSpline(timeline::Float, nullptr, &k1, &k2, nullptr, 0.25f, &reflected);
    EXPECT_EQ(tl.scalarAt("aman_2D_camera_width_qx_float", 1250), reflected);
}

TEST(Clips, KeysAreNumberedInTableOrderAndBakedTracksShiftThePrefixArrays) {
    SmallTimeline tl(R"(
param aman_2D_camera_width_qx_float Float 64 = 0
  clip 2000 3000 Step
    key 0 7
    key 500 8
  clip 0 1000 Step       # listed second, earlier in time: its key still comes after 7 and 8
    key 0 5
param sky_pink_qx_color Color none = 0.859173 0 0.116575
param camera_position Vec3 68 = 1 2 3
  clip 0 1000 Linear
    key 1000 4 5 6
)");
    const auto& f = tl.flat;
    // A track's default comes first, then its keys in the order listed: 0 | 7 8 5, then the
    // colour's three components, then default and key of the position.
    EXPECT_EQ(f.values, (std::vector<float>{0, 7, 8, 5, 0.859173f, 0, 0.116575f, 1, 2, 3, 4, 5, 6}));
    // Neighbouring entries differ by a track's count, and the last entry is the total. The baked
    // colour has no clips or keys, so 2 and 3 repeat here and below, yet it takes three floats and
    // moves the value offsets from 4 to 7.
    EXPECT_EQ(f.trackFirstClip, (std::vector<int32_t>{0, 2, 2, 3}));
    EXPECT_EQ(f.trackFirstKey, (std::vector<int32_t>{0, 3, 3, 4}));
    EXPECT_EQ(f.trackFirstValue, (std::vector<int32_t>{0, 4, 7, 13}));
    EXPECT_EQ(tl.scalarAt("aman_2D_camera_width_qx_float", 500), 5.0f);
    EXPECT_EQ(tl.scalarAt("aman_2D_camera_width_qx_float", 2600), 8.0f);
    EXPECT_EQ(tl.at("camera_position", 500), (std::vector<float>{2.5f, 3.5f, 4.5f}));

    timeline::Timeline view = f.view();
    timeline::ClipKeys second = timeline::ClipKeys::of(view, 0, 1, 2);
    // Slot 0 is the track's default and slots 1 and 2 hold 7 and 8 of the clip listed first, so
    // this clip's key 5 is in slot 3.
    EXPECT_EQ(second.firstSlot, 3);
    EXPECT_EQ(second.slotOf(0), 3);
    // The clip has a key at time 0, so there is no lead-in and the index before its first key
    // stands for nothing.
    EXPECT_EQ(second.keySlot(-1), timeline::KeyMissing);
    EXPECT_EQ(second.keySlot(1), timeline::KeyDefault) << "a tail: the key at 0 is not at the length 1000";
    RecordingSink sink;
    timeline::evaluate(view, 500, sink);
    ASSERT_EQ(sink.calls.size(), 2u) << "the baked colour sends nothing";
    EXPECT_EQ(sink.calls[1].location, 68);
}

TEST(ClipKeys, ValuesEqualComparesComponentsAndNeverMissingKeys) {
    SmallTimeline tl(R"(
param camera_rotation Quat 69 = 0 0 0 1
  clip 0 1000 Linear
    key 0 0 0 0 1
    key 500 0 0 0 -1
    key 1000 0 0 0.00003 1
)");
    timeline::Timeline view = tl.flat.view();
    // The keys at 0 and at the full length 1000 leave no virtual key at either end, which the last
    // two checks rely on. Key 2 differs from key 0 by 0.00003 in one component, within the
    // tolerance.
    timeline::ClipKeys keys = timeline::ClipKeys::of(view, 0, 0, 0);
    EXPECT_FALSE(keys.valuesEqual(0, 1)) << "a quaternion and its negation differ";
    EXPECT_TRUE(keys.valuesEqual(0, 2));
    EXPECT_FALSE(keys.valuesEqual(-1, 0)) << "no lead-in: index −1 has no key";
    EXPECT_FALSE(keys.valuesEqual(2, 3)) << "no tail: index n has no key";
}

// Codes outside the tables: a clip of unknown mode is passed over, a track of unknown type sends
// nothing at all.
TEST(Evaluate, UnknownModesAndTypesAreSkipped) {
    const timeline::Track tracks[] = {{timeline::Float, 64}, {static_cast<timeline::ValueType>(9), 65}};
    // Prefix array: track 0 owns clips 0 and 1, track 1 owns clip 2.
    const int32_t firstClip[] = {0, 2, 3};
    const timeline::Clip clips[] = {{0, 1000, static_cast<timeline::ClipMode>(7), 1},
                                    {0, 1000, timeline::Step, 1},
                                    {0, 1000, timeline::Step, 1}};
    const int32_t firstKey[] = {0, 2, 3};
    const int32_t times[] = {0, 0, 0};
    const uint8_t flags[] = {0, 0, 0};
    // Track 0 owns three floats, its default −1 and the keys 11 and 22. The track of unknown type
    // has no values, so its range is empty.
    const int32_t firstValue[] = {0, 3, 3};
    const float values[] = {-1, 11, 22};
    const timeline::Timeline tl{2, tracks, firstClip, clips, firstKey, times, flags, flags, firstValue, values};
    RecordingSink sink;
    timeline::evaluate(tl, 500, sink);
    ASSERT_EQ(sink.calls.size(), 1u);
    // The skipped clip's key still counts in the numbering. Were it left out, the second clip
    // would read slot 1 and send 11.
    EXPECT_EQ(sink.calls[0].value, (std::vector<float>{22.0f})) << "the second clip's key, slot 2";
}

}  // namespace
