#include "timeline/interpolate.h"

#include "timeline/vector.h"

#include <cmath>

namespace timeline {

float ease(float x, bool leaving, bool arriving) {
    if (leaving && arriving) return x * x * x * ((6.0f * x - 15.0f) * x + 10.0f);
    if (leaving) return x < 0.5f ? x * x * x * ((48.0f * x - 64.0f) * x + 24.0f) : x;
    if (arriving) return x > 0.5f ? ((((48.0f * x - 176.0f) * x + 248.0f) * x - 168.0f) * x + 56.0f) * x - 7.0f : x;
    return x;
}

namespace {

// Loading and storing values of each kind from and to slots of floats.
template <class V>
V load(const float* f);
template <>
float load<float>(const float* f) { return f[0]; }
template <>
Vector2 load<Vector2>(const float* f) { return {f[0], f[1]}; }
template <>
Vector3 load<Vector3>(const float* f) { return {f[0], f[1], f[2]}; }
template <>
Vector4 load<Vector4>(const float* f) { return {f[0], f[1], f[2], f[3]}; }
template <>
Quaternion load<Quaternion>(const float* f) { return {f[0], f[1], f[2], f[3]}; }

void store(float v, float* out) { out[0] = v; }
void store(Vector2 v, float* out) { out[0] = v.x, out[1] = v.y; }
void store(Vector3 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
void store(Vector4 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w; }
void store(Quaternion v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w; }

// Knot interval: the square root of the distance between two points.
float knot(float a, float b) { return std::sqrt(absDiff(a, b)); }
template <class V>
float knot(V a, V b) {
    return std::sqrt(distance(a, b));
}
float knot(Quaternion a, Quaternion b) { return std::sqrt(arcCos(clamp(std::fabs(dot(a, b)), 0.0f, 1.0f))); }

float reflect(float far, float near) { return 2.0f * near - far; }
template <class V>
V reflect(V far, V near) {
    return 2.0f * near - far;
}
Quaternion reflect(Quaternion far, Quaternion near) { return doubled(far, near); }

// The Barry-Goldman pyramid for points and vectors.
template <class V>
V pyramid(V P0, V P1, V P2, V P3, float d01, float d12, float d23, float s) {
    V A1 = (-s / d01) * P0 + ((s + d01) / d01) * P1;
    V A2 = ((d12 - s) / d12) * P1 + (s / d12) * P2;
    V A3 = ((d23 + d12 - s) / d23) * P2 + ((s - d12) / d23) * P3;
    V B1 = ((d12 - s) / (d01 + d12)) * A1 + ((s + d01) / (d01 + d12)) * A2;
    V B2 = ((d23 + d12 - s) / (d12 + d23)) * A2 + (s / (d12 + d23)) * A3;
    return ((d12 - s) / d12) * B1 + (s / d12) * B2;
}

// The same pyramid for rotations: every blend is a slerp weighted by its second operand.
Quaternion pyramid(Quaternion P0, Quaternion P1, Quaternion P2, Quaternion P3, float d01, float d12, float d23,
                   float s) {
    Quaternion A1 = slerp(P0, P1, (s + d01) / d01);
    Quaternion A2 = slerp(P1, P2, s / d12);
    Quaternion A3 = slerp(P2, P3, (s - d12) / d23);
    Quaternion B1 = slerp(A1, A2, (s + d01) / (d01 + d12));
    Quaternion B2 = slerp(A2, A3, s / (d12 + d23));
    return slerp(B1, B2, s / d12);
}

template <class V>
V blend(V a, V b, float e) {
    return lerp(a, b, e);
}
Quaternion blend(Quaternion a, Quaternion b, float e) { return slerp(a, b, e); }

template <class V>
void twoAs(const float* a, const float* b, float e, float* out) {
    store(blend(load<V>(a), load<V>(b), e), out);
}

template <class V>
void splineAs(const float* p0, const float* p1, const float* p2, const float* p3, float e, float* out) {
    V P1 = load<V>(p1);
    V P2 = load<V>(p2);
    V P0 = p0 ? load<V>(p0) : reflect(P2, P1);
    V P3 = p3 ? load<V>(p3) : reflect(P1, P2);
    float d01 = knot(P0, P1);
    float d12 = knot(P1, P2);
    float d23 = knot(P2, P3);
    // Zero intervals cannot occur for scalars and vectors (equal keys are held or skipped before
    // the spline runs), but two neighbouring rotation keys may encode one rotation (q and −q, or
    // keys a few ten-thousandths apart). Then: a segment between one rotation holds its start
    // key; an outer neighbour at the same rotation as its segment end says nothing about the
    // direction, so it is dropped for the reflection, as if it were missing.
    if (!(d12 > 0.0f)) {
        store(P1, out);
        return;
    }
    if (!(d01 > 0.0f)) {
        P0 = reflect(P2, P1);
        d01 = knot(P0, P1);
        if (!(d01 > 0.0f)) d01 = d12;
    }
    if (!(d23 > 0.0f)) {
        P3 = reflect(P1, P2);
        d23 = knot(P2, P3);
        if (!(d23 > 0.0f)) d23 = d12;
    }
    store(pyramid(P0, P1, P2, P3, d01, d12, d23, e * d12), out);
}

// Calls f with a value of the kind the type's row asks for (timeline/value_types.h); answers false
// for an unknown type.
template <class F>
bool withValueKind(int32_t type, F f) {
    const ValueTypeInfo* info = valueTypeInfo(type);
    if (!info) return false;
    if (info->blend == Blend::Slerp) return f(Quaternion{}), true;
    switch (info->floats) {
        case 1: return f(float{}), true;
        case 2: return f(Vector2{}), true;
        case 3: return f(Vector3{}), true;
        case 4: return f(Vector4{}), true;
        default: return false;
    }
}

}  // namespace

bool blendTwo(int32_t type, const float* a, const float* b, float e, float* out) {
    return withValueKind(type, [&](auto kind) { twoAs<decltype(kind)>(a, b, e, out); });
}

bool blendSpline(int32_t type, const float* p0, const float* p1, const float* p2, const float* p3, float e,
                 float* out) {
    return withValueKind(type, [&](auto kind) { splineAs<decltype(kind)>(p0, p1, p2, p3, e, out); });
}

void interpolateTwo(const ClipKeys& keys, int32_t a, int32_t b, float e, UniformSink& sink) {
    float result[4];
    if (blendTwo(keys.timeline.tracks[keys.track].type, keys.value(a), keys.value(b), e, result)) {
        sendValue(keys.timeline, keys.track, result, sink);
    }
}

void interpolateSpline(const ClipKeys& keys, int32_t p0, int32_t p1, int32_t p2, int32_t p3, float e,
                       UniformSink& sink) {
    const float* v0 = keys.keySlot(p0) == KeyMissing ? nullptr : keys.value(p0);
    const float* v3 = keys.keySlot(p3) == KeyMissing ? nullptr : keys.value(p3);
    float result[4];
    if (blendSpline(keys.timeline.tracks[keys.track].type, v0, keys.value(p1), keys.value(p2), v3, e, result)) {
        sendValue(keys.timeline, keys.track, result, sink);
    }
}

}  // namespace timeline
