// The common unit: constants, scalar functions, curves and colour conversions against the same
// formulas in C++.
#include "tests/glsl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const std::vector<std::string_view> Common = {"common"};

// Each case gives a name, GLSL statements that fill r and the four values r must end with; parts
// of r that a case does not write are expected to be 0. Negating z passes -0, which sgn must also
// map to +1.
TEST(GlslCommon, ConstantsAndSigns) {
    expectCases(Common, "",
                {
                    {"Inf is a finite distance; HalfFloatMax the largest half float",
                     "r = vec4(Inf, float(isinf(Inf)), HalfFloatMax, 0);", {1000, 0, 65504, 0}},
                    {"safeNormalize: a direction where there is one, the fallback for zero",
                     "r.xy = safeNormalize(vec3(3, 4, 0), vec3(0, 0, 1)).xy; r.zw = safeNormalize(vec3(0), vec3(0, 0, 1)).yz;",
                     {.6f, .8f, 0, 1}},
                    {"sgn of zero is +1, unlike sign", "float z = 0.; r = vec4(sgn(z), sgn(-z), sgn(-2.5), sign(z));",
                     {1, 1, -1, 0}},
                    {"vector sgn per component", "r.xy = sgn(vec2(0, -3)); r.zw = sgn(vec3(-1, 0, 2)).yz;", {1, -1, 1, 1}},
                    {"min/max families", "r = vec4(minV(vec3(3, -1, 2)), maxV(vec2(-4, -5)), min4(4, 3, 2, 5), max3(1, 7, 2));",
                     {-1, -4, 2, 7}},
                },
                "");
}

TEST(GlslCommon, CurvesAndSteps) {
    // Returns x above m. Below, a cubic starts at n for x = 0 and meets x at m, since a + b + n =
    // m. With m = .5, n = .1, x = .2: t = .4, a = -.3, b = .7, which gives .58 * .16 + .1 = .1928.
    auto almostIdentity = [](float m, float n, float x) {
        if (x > m) return x;
        float a = 2 * n - m, b = 2 * m - 3 * n, t = x / m;
        return (a * t + b) * t * t + n;
    };
    // Takes t already scaled to 0..1 and does not clamp. The cases (0, 1, .25) and (0, 2, .5) both
    // come to t = .25, so they share one expected value, about .1035.
    auto smootherstep = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    // Unnormalized, .75^3 * .25 = 27/256 = .10546875, and the factor 256/27 lifts that to 1.
    // parabola(2, .25) is (4 * .25 * .75)^2 = .5625.
    expectCases(Common, "",
                {
                    {"powerCurve(3, 1) peaks at 1 at x = 3/4 (K = 256/27)",
                     "r = vec4(powerCurve(3, 1, .75), powerCurve(3, 1, 0), powerCurve(2, 2, .5), powerCurveUnnormalized(3, 1, .75));",
                     {1, 0, 1, 0.10546875f}},
                    {"almostIdentity below and above m",
                     "r = vec4(almostIdentity(.5, .1, .2), almostIdentity(.5, .1, .8), almostIdentity(.5, .1, 0), 0);",
                     {almostIdentity(.5f, .1f, .2f), .8f, .1f, 0}},
                    {"impulse peaks at 1/k, cubicPulse is 1 at c and 0 at c + w",
                     "r = vec4(impulse(2, .5), cubicPulse(1, .5, 1), cubicPulse(1, .5, 1.5), cubicPulse(1, .5, 1.25));",
                     {1, 1, 0, .5f}},
                    {"expStep and parabola",
                     "r = vec4(expStep(2, 2, .5), parabola(1, .5), parabola(2, .25), 0);",
                     {std::exp(-.5f), 1, .5625f, 0}},
                    {"linstep clamps, smootherstep",
                     "r = vec4(linstep(2, 4, 3), linstep(2, 4, 5), smootherstep(0, 1, .25), smootherstep(vec2(0), vec2(2), vec2(.5)).x);",
                     {.5f, 1, smootherstep(.25f), smootherstep(.25f)}},
                    {"lengthN", "r = vec4(lengthN(vec2(3, 4), 2), lengthN(vec3(1, -1, 1), 1), lengthN(vec2(3, -4), 4), 0);",
                     {5, 3, std::pow(81.f + 256.f, .25f), 0},
                     1e-4f},
                },
                "");
}

// At Pi / 2 the columns are (0, -1) and (1, 0). Matrix times (1, 0) picks the first column; (1, 0)
// times matrix takes the dot product with each column and gives (0, 1), the opposite turn. The
// vec2 form carries theta second, so (1.3, 0) is straight up.
TEST(GlslCommon, RotationsAndDirections) {
    expectCases(Common, "",
                {
                    {"rotMat2D columns (cos, -sin), (sin, cos)",
                     "r.xy = rotMat2D(Pi / 2) * vec2(1, 0); r.zw = vec2(1, 0) * rotMat2D(Pi / 2);",
                     {0, -1, 0, 1}},
                    {"unitVector of one angle", "r.xy = unitVector(Pi / 2); r.zw = unitVector(Pi);", {0, 1, -1, 0}},
                    {"theta from +y, phi from +x towards +z", "r.xyz = unitVector(Pi / 2, Pi / 2);", {0, 0, 1, 0}},
                    {"theta 0 is straight up", "r.xyz = unitVector(vec2(1.3, 0));", {0, 1, 0, 0}},
                },
                "");
}

// Hue is counted in turns from 0 to 1, so green is 1/3 and blue 2/3. Grey and black have no hue
// and must give 0. For hsv (.5, .5, .4) the largest channel is .4 and the smallest .4 * (1 - .5) =
// .2.
TEST(GlslCommon, ColourConversions) {
    const float third = 1.0f / 3, twoThirds = 2.0f / 3;
    expectCases(Common, "",
                {
                    {"luma of white", "r.x = rgb2luma(vec3(1));", {1, 0, 0, 0}},
                    {"red", "r.xyz = rgb2hsv(vec3(1, 0, 0));", {0, 1, 1, 0}},
                    {"green", "r.xyz = rgb2hsv(vec3(0, 1, 0));", {third, 1, 1, 0}},
                    {"blue", "r.xyz = rgb2hsv(vec3(0, 0, 1));", {twoThirds, 1, 1, 0}},
                    {"grey has no saturation", "r.xyz = rgb2hsv(vec3(.5));", {0, 0, .5f, 0}},
                    {"black", "r.xyz = rgb2hsv(vec3(0));", {0, 0, 0, 0}},
                    {"hsv to rgb: yellow", "r.xyz = hsv2rgb(vec3(1. / 6, 1, 1));", {1, 1, 0, 0}},
                    {"hsv to rgb: dark cyan, half saturated", "r.xyz = hsv2rgb(vec3(.5, .5, .4));", {.2f, .4f, .4f, 0}},
                },
                "");

    // Round trips over a 6 x 6 x 6 grid of colours: rgb -> hsv -> rgb, and hsv in [0, 1].
    GlslProgram program{Common, "", R"(
layout(location = 0) out vec4 result;
void main() {
    int i = int(gl_FragCoord.x);
    vec3 rgb = vec3(i % 6, (i / 6) % 6, i / 36) / 5;
    vec3 hsv = rgb2hsv(rgb);
    result = vec4(distance(hsv2rgb(hsv), rgb), minV(hsv), maxV(hsv), 0);
}
)"};
    // One pixel per colour: the base 6 digits of i, lowest first, are red, green and blue. Pixel
    // 100 has the digits 4, 4, 2 and tests (.8, .8, .4).
    std::vector<Vec4> got = evaluate(program, 216);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_LT(got[i][0], 1e-5f) << "colour " << i;
        EXPECT_GE(got[i][1], 0.0f) << "colour " << i;
        EXPECT_LE(got[i][2], 1.0f) << "colour " << i;
    }
}

}  // namespace
