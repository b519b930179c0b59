// Programs as a driver that takes GLSL at its word may run them: min, max and clamp carry NaN
// through, where a forgiving driver (llvmpipe among them) answers the other argument. GLSL
// defines max(x, y) as "y if x < y, otherwise x", so max(NaN, 0) is NaN; the strict forms give NaN
// whenever either argument is NaN, so that a NaN formed anywhere reaches the target it is
// written to. For finite arguments they answer exactly what the built-in functions answer.
#pragma once

#include <string>
#include <string_view>

// `source` (a whole program, "#version" first) with min, max and clamp replaced by the strict
// forms for every float, vector and integer signature.
std::string strictArithmetic(std::string_view source);
