// Key interpolation: the easing curve, the blend of two keys (Linear clips) and the centripetal
// Catmull-Rom spline through four keys (Spline clips); rotations blend by slerp. Everything is
// single precision in the order the formulas are written.
#pragma once

#include "timeline/clip_keys.h"
#include "timeline/uniform_sink.h"

#include <cstdint>

namespace timeline {

// x in 0 … 1; `leaving` is the segment start key's ease-out flag, `arriving` the end key's
// ease-in flag. Maps 0 to 0 and 1 to 1 in every case.
float ease(float x, bool leaving, bool arriving);

// Blends the values of key indices a and b by e and sends the result.
void interpolateTwo(const ClipKeys& keys, int32_t a, int32_t b, float e, UniformSink& sink);

// Runs the spline through key indices p0, p1, p2, p3 (the segment is p1 … p2) at eased fraction
// e and sends the result. A missing p0 or p3 is replaced by the reflection of the far segment end.
void interpolateSpline(const ClipKeys& keys, int32_t p0, int32_t p1, int32_t p2, int32_t p3, float e,
                       UniformSink& sink);

// The same computations on plain values, for tests and tools: n floats per value by type.
// `out` receives floatsPerValue(type) floats; answers false for an unknown type.
bool blendTwo(int32_t type, const float* a, const float* b, float e, float* out);
// p0 or p3 may be null for a missing neighbour.
bool blendSpline(int32_t type, const float* p0, const float* p1, const float* p2, const float* p3, float e,
                 float* out);

}  // namespace timeline
