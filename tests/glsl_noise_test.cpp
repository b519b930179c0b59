// The noise unit: the values its hash and noise give, and what makes them noise (unrelated
// neighbouring cells, a smooth surface, the unit range).
#include "tests/glsl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace {

const std::vector<std::string_view> Noise = {"noise"};

// The hash as two exact 16-bit halves, so no float rounding hides a wrong bit.
GlslCase hashCase(uint32_t x, uint32_t h) {
    return {"hash(" + std::to_string(x) + "u)",
            "uint h = hash(" + std::to_string(x) + "u); r = vec4(h >> 16, h & 0xffffu, 0, 0);",
            {static_cast<float>(h >> 16), static_cast<float>(h & 0xffffu), 0, 0},
            0};
}

// The values the hash gives (and every still of the show was drawn with): a changed hash changes
// every noisy surface of the show.
TEST(GlslNoise, HashAndRandGiveTheirValues) {
    std::vector<GlslCase> cases;
    for (const auto& [x, h] : std::vector<std::pair<uint32_t, uint32_t>>{{0u, 1800329511u},
                                                                         {1u, 3028713910u},
                                                                         {2u, 3798448204u},
                                                                         {12345u, 3058842707u},
                                                                         {0x7fffffffu, 3948364977u},
                                                                         {0x80000000u, 2122005522u},
                                                                         {0xffffffffu, 4268016002u}})
        cases.push_back(hashCase(x, h));
    cases.push_back({"rand of int", "r = vec4(rand(0), rand(1), rand(-1), rand(77777));",
                     {0.92801571f, 0.40666771f, 0.297243118f, 0.917402267f}, 0});
    cases.push_back({"rand of ivec2", "r = vec4(rand(ivec2(0)), rand(ivec2(1, 0)), rand(ivec2(0, 1)), rand(ivec2(-5, 9)));",
                     {0.96905994f, 0.831832886f, 0.219932556f, 0.603410721f}, 0});
    cases.push_back({"rand of ivec3", "r = vec4(rand(ivec3(0)), rand(ivec3(1, 2, 3)), rand(ivec3(3, 2, 1)), rand(ivec3(-7, 0, 4)));",
                     {0.614257812f, 0.208496094f, 0.869808197f, 0.822870255f}, 0});
    cases.push_back({"rand of ivec2 nests the hash", "r = vec4(rand(ivec2(-5, 9)) - uintToFloat(hash(uint(-5) + hash(9u))), 0, 0, 0);",
                     {0, 0, 0, 0}, 0});
    cases.push_back({"uintToFloat keeps 20 bits", "r = vec4(uintToFloat(0xfffffu), uintToFloat(0x100000u), uintToFloat(0x80000u), 0);",
                     {1048575.f / 1048576.f, 0, .5f, 0}, 0});
    expectCases(Noise, "", cases);
}

// Flipping any one bit of the input flips about half of the output's bits: neighbouring cells
// get unrelated values.
TEST(GlslNoise, OneInputBitFlipsAboutHalfTheHashsBits) {
    GlslProgram program{Noise, "", R"(
layout(location = 0) out vec4 result;
void main() {
    uint x = uint(gl_FragCoord.x);
    int flipped = 0;
    for (int b = 0; b < 32; ++b) flipped += bitCount(hash(x) ^ hash(x ^ (1u << b)));
    result = vec4(float(flipped) / 32., 0, 0, 0);
}
)"};
    const std::vector<Vec4> got = evaluate(program, 64);
    ASSERT_EQ(got.size(), 64u);
    float sum = 0;
    for (size_t x = 0; x < got.size(); ++x) {
        EXPECT_GT(got[x][0], 12.f) << x;
        EXPECT_LT(got[x][0], 20.f) << x;
        sum += got[x][0];
    }
    EXPECT_NEAR(sum / 64, 16.f, 1.f);
}

// Inputs spread over negative and positive cells, integral ones included.
const char* const Inputs = R"(
layout(location = 0) out vec4 result;
vec3 inputAt(int i) { return vec3(float(i) * .173 - 88., float(i % 37) * .61 - 11., float(i % 11) * 1.37 - 6.); }
)";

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
    std::vector<Vec4> onLattice = evaluate(lattice, 40);
    for (size_t i = 0; i < onLattice.size(); ++i) {
        EXPECT_EQ(onLattice[i][0], onLattice[i][1]) << "1-D value noise at the integer " << static_cast<int>(i) - 20;
        EXPECT_NEAR(onLattice[i][2], onLattice[i][3], 1e-6f) << "2-D value noise at (" << static_cast<int>(i) - 20 << ", 3)";
    }
}

// Simplex noise gives its values, stays near the unit range and uses it, averages near zero, and
// changes smoothly: no step between neighbouring points steeper than the noise's own slope.
TEST(GlslNoise, SimplexNoiseIsSmoothNearTheUnitRangeAndGivesItsValues) {
    const int count = 1024;
    constexpr float Step = 1e-3f;
    GlslProgram program{Noise, "", std::string(Inputs) + R"(
void main() {
    vec3 p = inputAt(int(gl_FragCoord.x));
    float d = 1e-3;
    result = vec4(smoothNoise(p.xy), smoothNoise(p), smoothNoise(p.xy + vec2(d, 0)), smoothNoise(p + vec3(0, 0, d)));
}
)"};
    std::vector<Vec4> got = evaluate(program, count);
    ASSERT_EQ(got.size(), static_cast<size_t>(count));
    float lowest = 0, highest = 0;
    double mean2 = 0, mean3 = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        for (size_t c = 0; c < 2; ++c) {
            lowest = std::min(lowest, got[i][c]);
            highest = std::max(highest, got[i][c]);
        }
        mean2 += got[i][0];
        mean3 += got[i][1];
        // The largest slope over these inputs is about 6 per unit.
        EXPECT_LT(std::abs(got[i][2] - got[i][0]), 10 * Step) << "2-D at input " << i;
        EXPECT_LT(std::abs(got[i][3] - got[i][1]), 10 * Step) << "3-D at input " << i;
    }
    EXPECT_GE(lowest, -1.05f);
    EXPECT_LE(highest, 1.05f);
    EXPECT_LT(lowest, -.5f) << "the noise uses its range";
    EXPECT_GT(highest, .5f);
    EXPECT_LT(std::abs(mean2 / count), .1);
    EXPECT_LT(std::abs(mean3 / count), .1);
    for (const auto& [i, two, three] : std::vector<std::tuple<size_t, float, float>>{
             {5, -0.5932193f, 0.1367105f}, {300, -0.1427944f, 0.08075035f}, {777, -0.3360275f, 0.5447018f}}) {
        EXPECT_NEAR(got[i][0], two, 2e-4f) << "2-D at input " << i;
        EXPECT_NEAR(got[i][1], three, 2e-4f) << "3-D at input " << i;
    }

    // 2-D simplex noise is zero on the corners of its cells: every other corner is too far away.
    GlslProgram corners{Noise, "", R"(
layout(location = 0) out vec4 result;
void main() {
    float i = float(int(gl_FragCoord.x) - 20), j = 2. * i + 1.;
    float g2 = (3. - sqrt(3.)) / 6.;
    result = vec4(smoothNoise(vec2(i, j) - (i + j) * g2), 0, 0, 0);
}
)"};
    for (const Vec4& v : evaluate(corners, 40)) EXPECT_NEAR(v[0], 0.f, 1e-5f);
}

}  // namespace
