/*
 * Rewrites a shader's text so that its min, max and clamp calls pass NaN on. A block of GLSL goes
 * in after the first line: helper functions, then macros that send the calls following them to
 * those helpers. A float is NaN when its bits without the sign exceed 0x7f800000; infinity equals
 * that value and so still counts as a number. Clamp is a strict max followed by a strict min, so a
 * NaN in any of its three arguments survives. The integer overloads exist because the macros catch
 * integer calls as well.
 */
#include "support/strict_glsl.h"

namespace {

// Defined before the macros, so that they call the built-in functions.
constexpr std::string_view StrictFunctions = R"(
// NaN found by its bits, which no assumption about float arithmetic can fold away.
bool strictIsNan(float x) { return (floatBitsToUint(x) & 0x7fffffffu) > 0x7f800000u; }
bvec2 strictIsNan(vec2 x) { return greaterThan(floatBitsToUint(x) & 0x7fffffffu, uvec2(0x7f800000u)); }
bvec3 strictIsNan(vec3 x) { return greaterThan(floatBitsToUint(x) & 0x7fffffffu, uvec3(0x7f800000u)); }
bvec4 strictIsNan(vec4 x) { return greaterThan(floatBitsToUint(x) & 0x7fffffffu, uvec4(0x7f800000u)); }
float strictNan() { return uintBitsToFloat(0x7fc00000u); }
float strictMax(float x, float y) { return strictIsNan(x) || strictIsNan(y) ? strictNan() : max(x, y); }
float strictMin(float x, float y) { return strictIsNan(x) || strictIsNan(y) ? strictNan() : min(x, y); }
float strictClamp(float x, float lo, float hi) { return strictMin(strictMax(x, lo), hi); }
#define STRICT_VECTOR(V, B, I) \
    V strictMax(V x, V y) { return mix(max(x, y), V(strictNan()), B(I(strictIsNan(x)) | I(strictIsNan(y)))); } \
    V strictMin(V x, V y) { return mix(min(x, y), V(strictNan()), B(I(strictIsNan(x)) | I(strictIsNan(y)))); } \
    V strictMax(V x, float y) { return strictMax(x, V(y)); } \
    V strictMin(V x, float y) { return strictMin(x, V(y)); } \
    V strictClamp(V x, V lo, V hi) { return strictMin(strictMax(x, lo), hi); } \
    V strictClamp(V x, float lo, float hi) { return strictMin(strictMax(x, lo), hi); }
STRICT_VECTOR(vec2, bvec2, ivec2)
STRICT_VECTOR(vec3, bvec3, ivec3)
STRICT_VECTOR(vec4, bvec4, ivec4)
#undef STRICT_VECTOR
#define STRICT_INTEGER(V) \
    V strictMax(V x, V y) { return max(x, y); } \
    V strictMin(V x, V y) { return min(x, y); } \
    V strictClamp(V x, V lo, V hi) { return clamp(x, lo, hi); }
#define STRICT_INTEGER_VECTOR(V, S) \
    STRICT_INTEGER(V) \
    V strictMax(V x, S y) { return max(x, y); } \
    V strictMin(V x, S y) { return min(x, y); } \
    V strictClamp(V x, S lo, S hi) { return clamp(x, lo, hi); }
STRICT_INTEGER(int)
STRICT_INTEGER(uint)
STRICT_INTEGER_VECTOR(ivec2, int)
STRICT_INTEGER_VECTOR(ivec3, int)
STRICT_INTEGER_VECTOR(ivec4, int)
STRICT_INTEGER_VECTOR(uvec2, uint)
STRICT_INTEGER_VECTOR(uvec3, uint)
#undef STRICT_INTEGER_VECTOR
#undef STRICT_INTEGER
#define max(x, y) strictMax(x, y)
#define min(x, y) strictMin(x, y)
#define clamp(x, lo, hi) strictClamp(x, lo, hi)
)";

}  // namespace

// Works on text alone, without parsing: whatever stands on the first line stays ahead of the
// inserted block, so "#version" must be on that line with nothing above it.
std::string strictArithmetic(std::string_view source) {
    // After the "#version" line, which must come first; the program's own #line directives
    // number its lines as before.
    const size_t versionEnd = source.find('\n');
    // The newline is kept with the head: for "#version 330" it sits at index 12, so 13 characters
    // are copied. A source without a newline is copied whole.
    std::string out(source.substr(0, versionEnd == std::string_view::npos ? source.size() : versionEnd + 1));
    if (versionEnd == std::string_view::npos) out += '\n';
    out += StrictFunctions;
    // The guard matters because npos + 1 wraps to 0, which would append the whole source a second
    // time.
    if (versionEnd != std::string_view::npos) out += source.substr(versionEnd + 1);
    return out;
}
