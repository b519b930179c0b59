// The noise unit against a C++ transcription of the same hash and noise formulas.
#include "tests/glsl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

const std::vector<std::string_view> Noise = {"noise"};

// Works in uint32_t so that sums and shifts wrap modulo 2³² just as GLSL's uint does. The order of
// the steps matters, since each mixes the result of the one before.
uint32_t hash(uint32_t a) {
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}
// Keeps the low 20 bits, which a float holds exactly, and divides by 2²⁰. The result lies in [0,
// 1): 0x80000 gives .5, and 0x100000 loses its only bit and gives 0.
float uintToFloat(uint32_t x) { return static_cast<float>(x & 0xfffffu) / 1048576.0f; }
float rand(int32_t x) { return uintToFloat(hash(static_cast<uint32_t>(x))); }
// The inner hash scrambles y before x is added, so (1, 0) and (0, 1) don't fall together as they
// would with a plain sum. Negative coordinates wrap to large unsigned values, -1 to 0xffffffff.
float rand(int32_t x, int32_t y) { return uintToFloat(hash(static_cast<uint32_t>(x) + hash(static_cast<uint32_t>(y)))); }
float rand(int32_t x, int32_t y, int32_t z) {
    return uintToFloat(hash(static_cast<uint32_t>(x) + hash(static_cast<uint32_t>(y) + hash(static_cast<uint32_t>(z)))));
}

// Directions to the twelve edge midpoints of a cube. hash % 12 picks the row, so their order is
// part of the formula. The 2-D noise uses only the first two components.
const float Gradients[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1},
                                {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};

float simplex2(float px, float py) {
    // F2 (.366) skews the plane so that its triangles become halves of unit squares, and G2 (.211)
    // takes lattice points back.
    const float F2 = .5f * (std::sqrt(3.f) - 1), G2 = (3 - std::sqrt(3.f)) / 6;
    const int ix = static_cast<int>(std::floor(px + (px + py) * F2)), iy = static_cast<int>(std::floor(py + (px + py) * F2));
    const float t0 = static_cast<float>(ix + iy) * G2;
    const float x = px - (static_cast<float>(ix) - t0), y = py - (static_cast<float>(iy) - t0);
    // Picks the triangle within the cell: the middle corner is (1, 0) when x is larger, otherwise
    // (0, 1), ties included. For the point (.5, .2) the cell is (0, 0) and the middle corner (1,
    // 0).
    const int i1x = x > y ? 1 : 0, i1y = x > y ? 0 : 1;
    // Each lattice step subtracts 1 on its axis and adds G2 on both. For (.5, .2) the three
    // offsets are (.5, .2), (-.289, .411) and (-.077, -.377).
    const float d[3][2] = {{x, y}, {x - static_cast<float>(i1x) + G2, y - static_cast<float>(i1y) + G2},
                           {x - 1 + 2 * G2, y - 1 + 2 * G2}};
    const int c[3][2] = {{ix, iy}, {ix + i1x, iy + i1y}, {ix + 1, iy + 1}};
    float n = 0;
    for (int k = 0; k < 3; ++k) {
        // A corner's influence ends where the squared distance reaches .5; without the clamp, the
        // even power below would bring distant corners back in.
        float t = std::max(0.f, .5f - d[k][0] * d[k][0] - d[k][1] * d[k][1]);
        t *= t;
        const uint32_t g = hash(static_cast<uint32_t>(c[k][0]) + hash(static_cast<uint32_t>(c[k][1]))) % 12u;
        n += t * t * (Gradients[g][0] * d[k][0] + Gradients[g][1] * d[k][1]);
    }
    return 70 * n;
}

float simplex3(const std::array<float, 3>& p0) {
    const float F3 = 1.f / 3, G3 = 1.f / 6;
    const float s = (p0[0] + p0[1] + p0[2]) * F3;
    std::array<int, 3> i;
    for (int a = 0; a < 3; ++a) i[static_cast<size_t>(a)] = static_cast<int>(std::floor(p0[static_cast<size_t>(a)] + s));
    const float t0 = static_cast<float>(i[0] + i[1] + i[2]) * G3;
    std::array<float, 3> p;
    for (size_t a = 0; a < 3; ++a) p[a] = p0[a] - (static_cast<float>(i[a]) - t0);
    std::array<int, 3> i1, i2;
    // Ranks the coordinates to find the path from corner (0, 0, 0) to (1, 1, 1), the largest one
    // stepping first. For p = (.3, .2, .1), g is (1, 1, 0) and gPrev (0, 1, 1), which gives i1 =
    // (1, 0, 0) and i2 = (1, 1, 0).
    for (size_t a = 0; a < 3; ++a) {
        const float g = p[a] >= p[(a + 1) % 3] ? 1.f : 0.f;                 // step(p.yzx, p)
        const float gPrev = p[(a + 2) % 3] >= p[a] ? 1.f : 0.f;             // g of the component before
        i1[a] = static_cast<int>(std::min(g, 1 - gPrev));                   // min(g, (1 - g).zxy)
        i2[a] = static_cast<int>(std::max(g, 1 - gPrev));
    }
    float n = 0;
    const std::array<std::array<int, 3>, 4> offsets = {{{0, 0, 0}, i1, i2, {1, 1, 1}}};
    for (size_t k = 0; k < 4; ++k) {
        std::array<float, 3> d;
        // Corner k is k lattice steps away, and each step adds G3 on all axes; for the last corner
        // that makes p - 1 + .5.
        for (size_t a = 0; a < 3; ++a) d[a] = p[a] - static_cast<float>(offsets[k][a]) + static_cast<float>(k) * G3;
        float t = std::max(0.f, .6f - d[0] * d[0] - d[1] * d[1] - d[2] * d[2]);
        t *= t;
        const uint32_t g = hash(static_cast<uint32_t>(i[0] + offsets[k][0]) +
                                hash(static_cast<uint32_t>(i[1] + offsets[k][1]) + hash(static_cast<uint32_t>(i[2] + offsets[k][2])))) %
                           12u;
        n += t * t * (Gradients[g][0] * d[0] + Gradients[g][1] * d[1] + Gradients[g][2] * d[2]);
    }
    return 32 * n;
}

// The hash as two exact 16-bit halves, so no float rounding hides a wrong bit.
GlslCase hashCase(uint32_t x) {
    const uint32_t h = hash(x);
    return {"hash(" + std::to_string(x) + "u)",
            "uint h = hash(" + std::to_string(x) + "u); r = vec4(h >> 16, h & 0xffffu, 0, 0);",
            {static_cast<float>(h >> 16), static_cast<float>(h & 0xffffu), 0, 0},
            0};
}

TEST(GlslNoise, HashAndRandMatchTheIntegerFormula) {
    // Fixed numbers pin down the C++ copy itself, which would otherwise be checked only against
    // the shader. They also lead to the literals below: the low 20 bits of 1800329511 are 973095,
    // and divided by 2²⁰ that is .928016, the value of rand(0).
    ASSERT_EQ(hash(0), 1800329511u);
    ASSERT_EQ(hash(1), 3028713910u);
    std::vector<GlslCase> cases;
    // Includes both sides of the sign bit and the largest value, where signed arithmetic or a
    // shift that copies the sign would show.
    for (uint32_t x : {0u, 1u, 2u, 12345u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) cases.push_back(hashCase(x));
    cases.push_back({"rand of int", "r = vec4(rand(0), rand(1), rand(-1), rand(77777));",
                     {0.92801571f, 0.40666771f, rand(-1), rand(77777)}, 0});
    cases.push_back({"rand of ivec2 nests the hash", "r = vec4(rand(ivec2(0)), rand(ivec2(1, 0)), rand(ivec2(0, 1)), rand(ivec2(-5, 9)));",
                     {0.96905994f, rand(1, 0), rand(0, 1), rand(-5, 9)}, 0});
    cases.push_back({"rand of ivec3", "r = vec4(rand(ivec3(0)), rand(ivec3(1, 2, 3)), rand(ivec3(3, 2, 1)), rand(ivec3(-7, 0, 4)));",
                     {rand(0, 0, 0), rand(1, 2, 3), rand(3, 2, 1), rand(-7, 0, 4)}, 0});
    cases.push_back({"uintToFloat keeps 20 bits", "r = vec4(uintToFloat(0xfffffu), uintToFloat(0x100000u), uintToFloat(0x80000u), 0);",
                     {1048575.f / 1048576.f, 0, .5f, 0}, 0});
    // Without scene_outputs the table gets a vec4 output of its own, so all four components are
    // checked.
    expectCases(Noise, "", cases);
}

// Inputs spread over negative and positive cells, integral ones included.
const char* const Inputs = R"(
layout(location = 0) out vec4 result;
vec3 inputAt(int i) { return vec3(float(i) * .173 - 88., float(i % 37) * .61 - 11., float(i % 11) * 1.37 - 6.); }
)";

// The C++ twin of the GLSL inputAt; the two have to change together. For i = 0 to 1023, x runs
// from -88 to about 89, and i = 0 gives the integral point (-88, -11, -6).
std::array<float, 3> inputAt(int i) {
    return {static_cast<float>(i) * .173f - 88.f, static_cast<float>(i % 37) * .61f - 11.f, static_cast<float>(i % 11) * 1.37f - 6.f};
}

TEST(GlslNoise, ValueNoiseStaysInItsRangeAndHitsRandOnTheLattice) {
    const int count = 1024;
    GlslProgram program{Noise, "", std::string(Inputs) + R"(
void main() {
    int i = int(gl_FragCoord.x);
    vec3 p = inputAt(i);
    result = vec4(valueNoise(p.x), valueNoise(p.xy), valueNoise(p), valueFbm(p));
}
)"};
    std::vector<Vec4> got = evaluate(program, count);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_GE(got[i][0], 0.f) << i;
        EXPECT_LT(got[i][0], 1.f) << i;
        // Only the 1-D noise has the range [0, 1); the other three channels are expected in [-1,
        // 1).
        for (size_t c = 1; c < 4; ++c) {
            EXPECT_GE(got[i][c], -1.f) << i << "," << c;
            EXPECT_LT(got[i][c], 1.f) << i << "," << c;
        }
    }

    GlslProgram lattice{Noise, "", R"(
layout(location = 0) out vec4 result;
void main() {
    int i = int(gl_FragCoord.x) - 20;
    result = vec4(valueNoise(float(i)), rand(i), valueNoise(vec2(i, 3)), rand(ivec2(i, 3)) * 2 - 1);
}
)"};
    // At integers from -20 to 19 the interpolation has to return the lattice value itself: exactly
    // in 1-D, and within rounding in 2-D, where rand is mapped from [0, 1) to [-1, 1).
    std::vector<Vec4> onLattice = evaluate(lattice, 40);
    for (size_t i = 0; i < onLattice.size(); ++i) {
        EXPECT_EQ(onLattice[i][0], onLattice[i][1]) << "1-D value noise at the integer " << static_cast<int>(i) - 20;
        EXPECT_EQ(onLattice[i][0], rand(static_cast<int>(i) - 20));
        EXPECT_NEAR(onLattice[i][2], onLattice[i][3], 1e-6f) << "2-D value noise at (" << static_cast<int>(i) - 20 << ", 3)";
    }
}

TEST(GlslNoise, SimplexNoiseMatchesTheFormulaAndStaysNearTheUnitRange) {
    const int count = 1024;
    GlslProgram program{Noise, "", std::string(Inputs) + R"(
void main() {
    vec3 p = inputAt(int(gl_FragCoord.x));
    result = vec4(smoothNoise(p.xy), smoothNoise(p), smoothFbm(p.xy), smoothFbm(p));
}
)"};
    std::vector<Vec4> got = evaluate(program, count);
    float lowest = 0, highest = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const std::array<float, 3> p = inputAt(static_cast<int>(i));
        // The closing factors 70 and 32 also magnify rounding differences between CPU and shader,
        // so the tolerance is wider than the default.
        EXPECT_NEAR(got[i][0], simplex2(p[0], p[1]), 2e-4f) << "2-D at " << p[0] << ", " << p[1];
        EXPECT_NEAR(got[i][1], simplex3(p), 2e-4f) << "3-D at " << p[0] << ", " << p[1] << ", " << p[2];
        for (size_t c = 0; c < 4; ++c) {
            lowest = std::min(lowest, got[i][c]);
            highest = std::max(highest, got[i][c]);
        }
    }
    EXPECT_GE(lowest, -1.05f);
    EXPECT_LE(highest, 1.05f);
    // The upper bounds alone would also pass for noise that is 0 everywhere; these two demand real
    // swings both ways.
    EXPECT_LT(lowest, -.5f) << "the noise uses its range";
    EXPECT_GT(highest, .5f);
}

}  // namespace
