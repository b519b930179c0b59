// Small value types for key interpolation, all single precision: Vector2, Vector3, Vector4 and
// Quaternion (x, y, z, w with w the scalar part), plus the scalar helpers. Every operation forms
// its result in the order written, so results match the same formulas evaluated elsewhere in
// float arithmetic.
#pragma once

#include "timeline/float_trig.h"

#include <cmath>

namespace timeline {

inline float absDiff(float a, float b) { return std::fabs(a - b); }
inline float lerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }
inline float clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
// Arc cosine as atan2(√(1 − x²), x): well defined up to |x| = 1. The square root is exact to
// the last bit everywhere; the arc tangent and sine are the evaluation's own (float_trig.h).
inline float arcCos(float x) { return arcTangent2(std::sqrt(1.0f - x * x), x); }

struct Vector2 {
    float x = 0, y = 0;
};
struct Vector3 {
    float x = 0, y = 0, z = 0;
};
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;  // default: the identity rotation
};

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(float s, Vector2 a) { return {s * a.x, s * a.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
inline float length(Vector2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(float s, Vector3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float length(Vector3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

inline Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vector4 operator*(float s, Vector4 a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
inline Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float length(Vector4 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w); }

inline Quaternion operator+(Quaternion a, Quaternion b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Quaternion operator-(Quaternion a, Quaternion b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Quaternion operator*(float s, Quaternion a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
inline Quaternion operator*(Quaternion a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float length(Quaternion a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w); }
inline float dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// q / |q|, or the identity when q has no length.
inline Quaternion normalize(Quaternion q) {
    float l = length(q);
    if (!(l > 0.0f)) return Quaternion{};
    return q * (1.0f / l);
}
// Reflection of a through b: 2 (a·b) b − a.
inline Quaternion doubled(Quaternion a, Quaternion b) { return (2.0f * dot(a, b)) * b - a; }

template <class V>
float distance(V a, V b) {
    return length(a - b);
}
template <class V>
V lerp(V a, V b, float t) {
    return (1.0f - t) * a + t * b;
}

constexpr float SlerpMinAngle = 0.001f;  // radians; below it slerp blends linearly and normalises

// Spherical blend along the shorter arc; s may lie outside 0 … 1 (the spline extrapolates).
inline Quaternion slerp(Quaternion a, Quaternion b, float s) {
    float d = dot(a, b);
    if (d < 0.0f) {
        b = -1.0f * b;
        d = -d;
    }
    d = clamp(d, 0.0f, 1.0f);
    float theta = arcCos(d);
    if (std::fabs(theta) < SlerpMinAngle) {
        Quaternion r = (1.0f - s) * a + s * b;
        return normalize(r);
    }
    return (sine((1.0f - s) * theta) * a + sine(s * theta) * b) * (1.0f / sine(theta));
}

}  // namespace timeline
