// Stills from every section of the show as a driver that takes GLSL at its word would draw them:
// min, max and clamp carry NaN through (support/strict_glsl.h) and the render targets hold 32-bit
// floats, so that a value beyond what the show's half-float targets hold shows as it is. No target
// may then hold a value that is not finite or lies beyond the half-float range, and the strict
// pictures must equal the show's own (up to last-place rounding).
#include "platform/platform.h"
#include "render/show_parts.h"
#include "support/strict_glsl.h"
#include "tests/gl_test_support.h"
#include "timeline/scene_schedule.h"

#include "music_cues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int32_t Width = testScreen.width, Height = testScreen.height;

// The middle of every section, and the beats at which a forgiving driver once hid NaN; with
// DEMO_STRICT_STEP=<MilliBeats> in the environment, the whole show in such steps instead (by hand:
// DEMO_STRICT_STEP=250 build/tests/strict_stills_tests, about four frames a second).
std::vector<int32_t> stillTimes() {
    std::vector<int32_t> times;
    if (const char* step = std::getenv("DEMO_STRICT_STEP"); step != nullptr && std::atoi(step) > 0) {
        for (int32_t t = 0; t < ShowEndTime; t += std::atoi(step)) times.push_back(t);
        return times;
    }
    for (const auto& section : content::music_cues::sections) times.push_back(section.start + (section.end - section.start) / 2);
    for (int32_t t : {41000, 50000, 90000, 141000, 188000, 213000}) times.push_back(t);
    return times;
}

// What one attachment of a render target holds that no driver holds alike.
struct Fault {
    int32_t notFinite = 0;
    int32_t beyondHalf = 0;
    float largest = 0;  // of the finite magnitudes beyond the half-float range
};

Fault faultsOf(const RenderTarget& target, int32_t attachment) {
    std::vector<std::array<float, 4>> texels(static_cast<size_t>(target.width * target.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + attachment));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, texels.data());
    // Only the channels the table gives it: a three-channel attachment's fourth is not written.
    const int32_t channels = std::clamp(target.attachments[attachment].channels, 1, 4);
    Fault fault;
    for (const auto& texel : texels) {
        for (int32_t c = 0; c < channels; ++c) {
            const float v = texel[static_cast<size_t>(c)];
            if (!std::isfinite(v)) {
                ++fault.notFinite;
            } else if (std::fabs(v) > 65504.f) {
                ++fault.beyondHalf;
                fault.largest = std::max(fault.largest, std::fabs(v));
            }
        }
    }
    return fault;
}

// Texels of every face and level of a lighting map that are not finite or beyond half floats.
Fault faultsOf(const CubeMapTarget& cube) {
    Fault fault;
    glActiveTexture(GL_TEXTURE0 + CubeCreationUnit);  // the unit for a cube being worked on
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.texture);
    for (GLint level = 0; level < 16; ++level) {
        GLint size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, level, GL_TEXTURE_WIDTH, &size);
        if (size == 0) break;
        std::vector<float> texels(static_cast<size_t>(size * size * 3));
        for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(face, level, GL_RGB, GL_FLOAT, texels.data());
            for (float v : texels) {
                if (!std::isfinite(v)) ++fault.notFinite;
                else if (std::fabs(v) > 65504.f) ++fault.beyondHalf;
            }
        }
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return fault;
}

std::string writerOf(const Show& show, Scene scene, int32_t target) {
    return target == 0 ? showState(show).scenePasses[indexOf(scene)].name : showState(show).postPasses[static_cast<size_t>(target - 1)].name;
}

// Loads the show with 32-bit targets (in strict form or as it is), draws every still and answers
// the pictures on the screen; in strict form each target is checked after each frame.
std::vector<std::vector<uint8_t>> drawStills(bool strict, const std::vector<int32_t>& times, std::vector<std::string>& faults) {
    Show show;
    std::vector<std::string> texts;  // the strict sources; reserved, so that none moves
    texts.reserve(showState(show).scenePasses.size() + showState(show).postPasses.size() + 3);
    if (strict) {
        // The lighting maps too: the sky and the two filters that turn it into the lighting.
        std::vector<const char*> sources;
        for (const ShaderPass& pass : showState(show).scenePasses) sources.push_back(pass.source);
        for (const ShaderPass& pass : showState(show).postPasses) sources.push_back(pass.source);
        sources.push_back(showState(show).irradiancePass.source);
        sources.push_back(showState(show).prefilterPass.source);
        for (const char* source : sources) show.replaceSource(source, texts.emplace_back(strictArithmetic(source)).c_str());
        show.useSky(texts.emplace_back(strictArithmetic(showState(show).probes[0].skySource)).c_str());
    }
    ShowSetup setup{Width, Height, quickIblSettings(), platform::screenFramebuffer()};
    setup.precision = TargetPrecision::Float;
    std::string warning, error;
    if (!show.load(setup, "", warning, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    if (strict) {
        for (const EnvironmentProbe& probe : showState(show).probes) {
            if (!probe.hasSky()) continue;
            for (const CubeMapTarget* cube : {&probe.radiance, &probe.irradiance, &probe.specular}) {
                const Fault f = faultsOf(*cube);
                if (f.notFinite > 0 || f.beyondHalf > 0)
                    faults.push_back("lighting map on unit " + std::to_string(cube->unit) + ": " + std::to_string(f.notFinite) +
                                     " values not finite, " + std::to_string(f.beyondHalf) + " beyond 65504");
            }
        }
    }
    std::vector<std::vector<uint8_t>> pictures;
    for (int32_t t : times) {
        const Scene scene = sceneAt(t);
        show.drawFrame(scene, t, t);
        std::vector<uint8_t> rgba(static_cast<size_t>(Width * Height * 4));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, platform::screenFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        pictures.push_back(std::move(rgba));
        if (!strict) continue;
        for (int32_t i = 0; i < RenderTargetCount; ++i) {
            const RenderTarget& target = showState(show).renderTargets[static_cast<size_t>(i)];
            for (int32_t a = 0; a < target.attachmentCount; ++a) {
                const Fault f = faultsOf(target, a);
                if (f.notFinite == 0 && f.beyondHalf == 0) continue;
                char line[256];
                std::snprintf(line, sizeof line, "beat %.3f: target %d (%s), attachment %d: %d values not finite, %d beyond 65504 (up to %g)",
                              t / 1000., i, writerOf(show, scene, i).c_str(), a, f.notFinite, f.beyondHalf, double(f.largest));
                faults.emplace_back(line);
            }
        }
    }
    show.release();
    return pictures;
}

TEST(StrictStills, HoldOnlyFiniteHalfFloatValuesAndEqualTheShowsOwn) {
    const std::vector<int32_t> times = stillTimes();
    std::vector<std::string> faults;
    const auto strict = drawStills(true, times, faults);
    std::string list;
    for (const std::string& f : faults) list += f + "\n";
    EXPECT_TRUE(faults.empty()) << list;

    std::vector<std::string> unused;
    const auto normal = drawStills(false, times, unused);
    ASSERT_EQ(strict.size(), times.size());
    ASSERT_EQ(normal.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        int32_t differing = 0, largest = 0;
        for (size_t k = 0; k < strict[i].size(); k += 4) {
            int32_t d = 0;
            for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int32_t{strict[i][k + c]} - int32_t{normal[i][k + c]}));
            if (d > 0) ++differing;
            largest = std::max(largest, d);
        }
        // The strict functions change how the compiler schedules the arithmetic, which may round a
        // few values differently in their last place; a NaN that a forgiving max hides shows as a
        // black or blown-out pixel.
        EXPECT_LE(largest, 1) << "beat " << times[i] / 1000. << ": " << differing << " pixels differ, by up to " << largest << " levels";
        EXPECT_LE(differing, Width * Height / 1000) << "beat " << times[i] / 1000.;
    }
}

}  // namespace
