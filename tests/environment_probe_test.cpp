/*
 * Draws small image-based lighting maps on the GPU and checks them by reading their texels back.
 * One fixture compiles the irradiance and prefilter passes and fills a probe once; its tests
 * compare that shared probe with a separate filter run, compare its sky faces with each other
 * across the cube's edges, and set other probes beside it that borrow its maps, have no sky or are
 * stopped partway. The BRDF table needs no probe and is held against the same integration done in
 * C++. Sizes and sample counts come from quickIblSettings(), so what is read back must be asked
 * for with the settings it was drawn with.
 */
#include "render/environment_probe.h"

#include "gl/gl.h"
#include "embedded/demo_ibl_shaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<float, 3>;

// glUniform1i writes to the program in use, so the pass has to be made current first. It stays
// current afterwards, and the count stays in the program until it is set again.
void setSampleCountOf(const ShaderPass& pass, int32_t count) {
    pass.use();
    glUniform1i(UniformLocation::SampleCount, count);
}

// Texels of one face of a cube level, rows bottom-up (t up), as GL stores them.
std::vector<Vec3> readFace(GLuint cube, GLenum face, GLint level, int32_t size) {
    glActiveTexture(GL_TEXTURE0 + 3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    std::vector<Vec3> texels(static_cast<size_t>(size * size));
    // The vector holds rows of size * 12 bytes with nothing between them. Under an alignment of 8,
    // a size of 3 would place rows 40 bytes apart instead of 36 and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(face, level, GL_RGB, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texels;
}

// The passes and the probe are static, so compiling and filtering happen once for the suite. Tests
// share them and must leave the probe's maps as they are; uniforms set on a pass carry over to the
// next test.
class ImageBasedLighting : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string diagnostic;
        ASSERT_TRUE(irradiancePass.compile(diagnostic)) << diagnostic;
        ASSERT_TRUE(prefilterPass.compile(diagnostic)) << diagnostic;
        ASSERT_TRUE(probe.precompute(irradiancePass, prefilterPass, diagnostic, quickIblSettings())) << diagnostic;
    }
    static void TearDownTestSuite() {
        probe.release();
        irradiancePass.release();
        prefilterPass.release();
    }
    static inline ShaderPass irradiancePass = makeIrradiancePass();
    static inline ShaderPass prefilterPass = makePrefilterPass();
    static inline EnvironmentProbe probe{ibl_shaders::sky.text()};
};

// Level 0 is the sky itself; every other level is what the filter draws for it, bit for bit.
// Filtered at roughness 0, level 0 would differ from the sky by rounding alone: at most one step
// of the half floats.
TEST_F(ImageBasedLighting, TheSpecularCubeIsTheSkyAtLevel0AndTheFilterAbove) {
    const IblSettings s = quickIblSettings();
    CubeMapTarget filtered{GL_TEXTURE3};
    // Must be the count the probe was filtered with: another number of samples would give other
    // sums, and the levels are compared bit for bit.
    setSampleCountOf(prefilterPass, s.prefilterSamples);
    ASSERT_TRUE(filtered.render(s.specularSize, s.specularSize, s.specularLevels, prefilterPass));
    for (const CubeFace& f : CubeFaces) {
        // The loop below uses one texel index for all three images, so it needs specularSize to
        // equal radianceSize; both are 16 in the quick settings.
        const std::vector<Vec3> radiance = readFace(probe.radiance.texture, f.face, 0, s.radianceSize);
        const std::vector<Vec3> mirror = readFace(probe.specular.texture, f.face, 0, s.specularSize);
        const std::vector<Vec3> filteredMirror = readFace(filtered.texture, f.face, 0, s.specularSize);
        for (size_t i = 0; i < radiance.size(); ++i) {
            for (int32_t c = 0; c < 3; ++c) {
                ASSERT_EQ(mirror[i][c], radiance[i][c]) << "face 0x" << std::hex << f.face << std::dec << " texel " << i;
                // Half floats keep 10 fraction bits, so a step is at most the value / 1024: at 1.5
                // the step is about 0.00098 and the tolerance about 0.00146. The added 1e-5 leaves
                // room where the radiance is close to 0.
                ASSERT_NEAR(filteredMirror[i][c], radiance[i][c], std::ldexp(radiance[i][c], -10) + 1e-5f)
                    << "face 0x" << std::hex << f.face << std::dec << " texel " << i;
            }
        }
        for (int32_t level = 1; level < s.specularLevels; ++level) {
            const int32_t size = s.specularSize >> level;
            EXPECT_EQ(readFace(probe.specular.texture, f.face, level, size), readFace(filtered.texture, f.face, level, size))
                << "face 0x" << std::hex << f.face << std::dec << " level " << level;
        }
    }
    filtered.release();
}

// GL's cube-map addressing: the face a direction falls on and its texture coordinates there.
struct FacePoint {
    int32_t face;  // index into CubeFaces
    // From 0 to 1 across the face. A direction exactly on an edge can give 1, one past the last
    // texel once scaled, so users clamp the index.
    float s, t;
};

// Looks the face up, so nothing here depends on CubeFaces listing the faces in the order of GL's
// constants.
int32_t faceIndex(GLenum face) {
    for (int32_t k = 0; k < 6; ++k)
        if (CubeFaces[k].face == face) return k;
    return -1;
}

// The component of largest magnitude picks the face, ties going to x, then y; dividing by it makes
// the length of r irrelevant, but r must not be zero. For (1, 0.5, -0.25) the face is +X with sc
// 0.25, tc -0.5 and ma 1, giving s 0.625 and t 0.25.
FacePoint facePointOf(const Vec3& r) {
    const float ax = std::fabs(r[0]), ay = std::fabs(r[1]), az = std::fabs(r[2]);
    GLenum face;
    float sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = r[0] > 0 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_CUBE_MAP_NEGATIVE_X;
        sc = r[0] > 0 ? -r[2] : r[2];
        tc = -r[1];
        ma = ax;
    } else if (ay >= az) {
        face = r[1] > 0 ? GL_TEXTURE_CUBE_MAP_POSITIVE_Y : GL_TEXTURE_CUBE_MAP_NEGATIVE_Y;
        sc = r[0];
        tc = r[1] > 0 ? r[2] : -r[2];
        ma = ay;
    } else {
        face = r[2] > 0 ? GL_TEXTURE_CUBE_MAP_POSITIVE_Z : GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
        sc = r[2] > 0 ? r[0] : -r[0];
        tc = -r[1];
        ma = az;
    }
    return {faceIndex(face), (sc / ma + 1) / 2, (tc / ma + 1) / 2};
}

// The direction through texture coordinates (s, t) of a face, also for points beyond its edge.
Vec3 directionOf(GLenum face, float s, float t) {
    // Coordinates outside 0 to 1 give a component larger than the face's own axis, which is how
    // facePointOf moves to the next face. At s = -0.03125 on +X, sc is -1.0625 and the direction's
    // z is 1.0625, so it falls on +Z. The result is not normalized.
    const float sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
        case GL_TEXTURE_CUBE_MAP_POSITIVE_X: return {1, -tc, -sc};
        case GL_TEXTURE_CUBE_MAP_NEGATIVE_X: return {-1, -tc, sc};
        case GL_TEXTURE_CUBE_MAP_POSITIVE_Y: return {sc, 1, tc};
        case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y: return {sc, -1, -tc};
        case GL_TEXTURE_CUBE_MAP_POSITIVE_Z: return {sc, -tc, 1};
        default: return {-sc, -tc, -1};
    }
}

float difference(const Vec3& a, const Vec3& b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

TEST_F(ImageBasedLighting, TheSixSkyFacesMeetWithoutSeams) {
    const int32_t n = quickIblSettings().radianceSize;
    std::vector<Vec3> faces[6];
    for (int32_t k = 0; k < 6; ++k) faces[k] = readFace(probe.radiance.texture, CubeFaces[k].face, 0, n);
    auto texel = [&](int32_t k, int32_t x, int32_t y) { return faces[k][static_cast<size_t>(y * n + x)]; };

    // Across every edge, the step from a border texel to its neighbour on the next face is no
    // larger than the step to its neighbour inside the face; a face drawn turned or mirrored
    // would put unrelated sky next to it.
    const int32_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t k = 0; k < 6; ++k) {
        for (const auto& step : steps) {
            float across = 0, inside = 0;
            for (int32_t i = 0; i < n; ++i) {
                // The step's zero component is the axis that runs along the edge; the other is
                // pinned to the border row or column. For step (-1, 0), x stays 0 and y goes from
                // 0 to n - 1.
                const int32_t x = step[0] == 0 ? i : (step[0] < 0 ? 0 : n - 1);
                const int32_t y = step[1] == 0 ? i : (step[1] < 0 ? 0 : n - 1);
                const float s = (static_cast<float>(x + step[0]) + 0.5f) / static_cast<float>(n);
                const float t = (static_cast<float>(y + step[1]) + 0.5f) / static_cast<float>(n);
                const FacePoint p = facePointOf(directionOf(CubeFaces[k].face, s, t));
                // The point lies half a texel beyond the border, so it has to land on another
                // face; otherwise the comparison would be of the face with itself.
                ASSERT_NE(p.face, k);
                const int32_t px = std::min(n - 1, static_cast<int32_t>(p.s * static_cast<float>(n)));
                const int32_t py = std::min(n - 1, static_cast<int32_t>(p.t * static_cast<float>(n)));
                across += difference(texel(k, x, y), texel(p.face, px, py));
                // Subtracting the step goes inward from the border, giving the sky's ordinary
                // change over one texel as the yardstick.
                inside += difference(texel(k, x, y), texel(k, x - step[0], y - step[1]));
            }
            // Both sums run over the whole edge, so one sharp detail does not decide. The constant
            // matters where the sky is flat: both sums are then 0, and a strict comparison would
            // fail without it.
            EXPECT_LT(across, 2 * inside + 1e-3f) << "face " << k << " edge " << step[0] << "," << step[1];
        }
    }
}

TEST_F(ImageBasedLighting, AProbeWithTheSameSkyTakesTheMapsAndLeavesThemToTheirOwner) {
    EnvironmentProbe sharer(ibl_shaders::sky.text(), &probe);
    std::string diagnostic;
    ASSERT_TRUE(sharer.precompute(irradiancePass, prefilterPass, diagnostic, quickIblSettings()));
    EXPECT_EQ(sharer.radiance.texture, probe.radiance.texture);
    EXPECT_EQ(sharer.irradiance.texture, probe.irradiance.texture);
    EXPECT_EQ(sharer.specular.texture, probe.specular.texture);
    sharer.release();
    // Comparing names would not show a deletion, so the texture is asked for its width. If the
    // sharer had deleted it, binding the name would not bring the image back and the width would
    // read 0.
    glActiveTexture(GL_TEXTURE0 + 3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, probe.specular.texture);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, quickIblSettings().specularSize) << "the owner's maps outlive the sharer";
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // Without a sky there is nothing to draw: precompute still reports success and the texture
    // name stays 0.
    EnvironmentProbe none(nullptr);
    EXPECT_FALSE(none.hasSky());
    EXPECT_TRUE(none.precompute(irradiancePass, prefilterPass, diagnostic, quickIblSettings()));
    EXPECT_EQ(none.radiance.texture, 0u);
}

struct HookCalls {
    int32_t calls = 0;
    int32_t stopAt = 0;  // 0: never stop
};

// Counts before comparing, so stopAt is the number of the call that answers no: with 3 the answers
// are yes, yes, no. The first call already compares 1, which is why 0 never matches.
bool countingHook(void* context) {
    auto* h = static_cast<HookCalls*>(context);
    ++h->calls;
    return h->calls != h->stopAt;
}

TEST_F(ImageBasedLighting, TheHookIsAskedAfterEveryTileAndStopsTheWork) {
    // Clears errors left by earlier tests, so that the check at the end speaks for this one alone.
    // Each glGetError call takes one recorded error, hence the loop.
    while (glGetError() != GL_NO_ERROR) {
    }
    IblSettings settings = quickIblSettings();
    settings.work.tileWidth = 16;
    settings.work.tileHeight = 8;
    settings.work.longestWaitMs = 0;  // fixed tiles, so their number is known
    HookCalls all;
    settings.work.keepGoing = {&countingHook, &all};
    std::string diagnostic;
    EnvironmentProbe complete(ibl_shaders::sky.text());
    ASSERT_TRUE(complete.precompute(irradiancePass, prefilterPass, diagnostic, settings));
    // radiance 16: 2 tiles a face; irradiance 8: 1; specular level 1 of 8: 1 (level 0 is a copy)
    EXPECT_EQ(all.calls, 6 * (2 + 1 + 1));
    complete.release();

    HookCalls stopping{0, 3};
    settings.work.keepGoing = {&countingHook, &stopping};
    EnvironmentProbe stopped(ibl_shaders::sky.text());
    EXPECT_FALSE(stopped.precompute(irradiancePass, prefilterPass, diagnostic, settings));
    // Being stopped returns false without a message, since nothing went wrong in GL or the
    // shaders.
    EXPECT_TRUE(diagnostic.empty());
    // After the first no the hook is not asked again. The release that follows has to cope with a
    // probe whose maps are only partly drawn.
    EXPECT_EQ(stopping.calls, 3);
    stopped.release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The BRDF integration in C++, in the written order and single precision.
float radicalInverse(uint32_t bits) {
    // Reverses the 32 bits by swapping halves, then single bits, pairs, nibbles and bytes, and
    // scales by 2^-32. So 1 becomes 0x80000000 and gives 0.5, 2 gives 0.25 and 3 gives 0.75.
    // Indices below 2^24 convert to float exactly, which keeps the result under 1.
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return static_cast<float>(bits) * 2.3283064365386963e-10f;
}

// Averages samples of the half vector H, drawn more densely where the roughness makes it likely.
// The two results are the scale and the bias for the reflectance at normal incidence. NoV must be
// above 0, because it is a divisor below.
std::array<float, 2> integrateBrdf(float roughness, float NoV, int32_t samples) {
    const float pi = std::acos(-1.0f);
    const Vec3 V = {std::sqrt(1 - NoV * NoV), 0, NoV};
    float A = 0, B = 0;
    for (int32_t i = 0; i < samples; ++i) {
        const float xi0 = static_cast<float>(i) / static_cast<float>(samples);
        const float xi1 = radicalInverse(static_cast<uint32_t>(i));
        const float a = roughness * roughness;
        const float phi = 2 * pi * xi0;
        // At xi1 = 0 this is 1, so sample 0 has H = N, and the reflected direction's z equals NoV.
        const float cosTheta = std::sqrt((1 - xi1) / (1 + (a * a - 1) * xi1));
        const float sinTheta = std::sqrt(1 - cosTheta * cosTheta);
        // Around N = +z the tangent frame is (0, -1, 0), (1, 0, 0), N.
        const float hx = sinTheta * std::cos(phi), hy = sinTheta * std::sin(phi);
        const Vec3 H = {hy, -hx, cosTheta};
        const float VoH_raw = V[0] * H[0] + V[1] * H[1] + V[2] * H[2];
        // Only the z of the reflection 2(V·H)H - V is needed, as N is +z and NoL is that
        // component.
        const float Lz = 2 * VoH_raw * H[2] - V[2];
        const float NoL = std::clamp(Lz, 0.0f, 1.0f);
        const float NoH = std::clamp(H[2], 0.0f, 1.0f);
        const float VoH = std::clamp(VoH_raw, 0.0f, 1.0f);
        // Directions below the horizon add nothing but still count in the final division. A
        // positive Lz also means H[2] is not 0, so the division by NoH holds.
        if (NoL > 0) {
            const float k = roughness * roughness / 2;
            const float G = NoV * NoL / ((NoV * (1 - k) + k) * (NoL * (1 - k) + k));
            const float G_Vis = G * VoH / (NoH * NoV);
            const float Fc = std::pow(1 - VoH, 5.0f);
            // Fresnel is F0 * (1 - Fc) + Fc; the part multiplied by F0 gathers in A and the rest
            // in B, so the table serves any F0.
            A += (1 - Fc) * G_Vis;
            B += Fc * G_Vis;
        }
    }
    return {A / static_cast<float>(samples), B / static_cast<float>(samples)};
}

TEST(BrdfLut, TexelsMatchTheIntegrationAtPixelCentres) {
    const IblSettings settings = quickIblSettings();
    BrdfLut lut;
    std::string diagnostic;
    ASSERT_TRUE(lut.create(diagnostic, settings)) << diagnostic;
    GLint bound = 0;
    // create has to leave the table bound on its own unit. The format query and the read-back
    // below work on that binding and never bind the texture themselves.
    glActiveTexture(GL_TEXTURE0 + BrdfUnit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), lut.texture);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RG16F);

    const int32_t n = settings.brdfSize;
    std::vector<std::array<float, 2>> texels(static_cast<size_t>(n * n));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_FLOAT, texels.data());
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            // Roughness runs along x and NoV along y, both taken at texel centres, so neither
            // reaches 0 and the division by NoV is defined.
            const float roughness = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
            const float NoV = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
            const auto expected = integrateBrdf(roughness, NoV, settings.brdfSamples);
            const auto& got = texels[static_cast<size_t>(y * n + x)];
            // The tolerance leaves room for the rounding to half floats and for the GPU's sine,
            // cosine and power differing slightly from the C++ ones.
            EXPECT_NEAR(got[0], expected[0], 2e-3f) << "scale at " << x << "," << y;
            EXPECT_NEAR(got[1], expected[1], 2e-3f) << "bias at " << x << "," << y;
        }
    }
    glDeleteTextures(1, &lut.texture);
}

}  // namespace
