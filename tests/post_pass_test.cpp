// The post passes drawn one by one (and the bloom pyramid as a chain) into small float targets
// with chosen inputs on their units and fixture uniform values; results are compared with the
// same formulas computed in C++.
#include "tests/glsl_harness.h"
#include "support/post_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

// Non-finite values serve as broken pixels for the firefly filter. Infinity also stands in for a
// NaN luma in medianReference, because NaN has no place in a sort order.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// A pass compiled for one test.
struct CompiledPass {
    const PostPassEntry& entry;
    // Starts out empty and is filled by compilePostPass in the constructor.
    ShaderPass pass{nullptr, 0, nullptr, ""};

    // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
    // not allow. A pass that fails to compile is therefore recorded as a failure and the test
    // carries on.
    explicit CompiledPass(const char* name) : entry(postPass(name)) {
        std::string diagnostic;
        EXPECT_TRUE(compilePostPass(entry, pass, diagnostic)) << diagnostic;
    }
    // Deletes GL objects, so a CompiledPass must go out of scope while the context is still
    // current. Targets and inputs are not covered by this and need their own release().
    ~CompiledPass() { pass.release(); }

    // The pass's target at a full frame of width × height (RGBA32F, on the pass's unit).
    RigTexture target(int32_t width, int32_t height) const {
        // The shift halves the size once per step, rounding down: the occlusion pass turns a 128 ×
        // 72 frame into a 64 × 36 target. The pass's own unit lets a later pass read the result as
        // its input.
        RigTexture t{FirstTargetUnit + entry.unitIndex, width >> entry.sizeShift, height >> entry.sizeShift};
        t.create();
        return t;
    }
    // Uniforms are set through a callback run by drawPostPass, since glUniform calls act on the
    // program in use. A pass without uniforms of its own can leave the callback out.
    void draw(const RigTexture& target, const std::function<void()>& setUniforms = [] {}) const {
        drawPostPass(pass, target, setUniforms);
    }
};

// An input texture on unit FirstTargetUnit + unitIndex.
RigTexture input(int32_t unitIndex, int32_t width, int32_t height, const std::vector<Rgba>& pixels, int32_t levels = 1) {
    // The caller has to release the returned texture.
    RigTexture t{FirstTargetUnit + unitIndex, width, height, levels};
    t.create(pixels);
    return t;
}

std::vector<Rgba> randomPixels(int32_t width, int32_t height, float low, float high, uint32_t seed) {
    // A fixed seed gives the same picture on each run, so a failure can be reproduced. Alpha is
    // left at 1 and takes no random number.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(low, high);
    std::vector<Rgba> pixels(static_cast<size_t>(width * height));
    for (Rgba& p : pixels) p = {value(random), value(random), value(random), 1};
    return pixels;
}

float asFloat(int32_t v) { return static_cast<float>(v); }

// Rec. 709 weights. They add up to 1, so a grey of value v has luma v.
float luma(const Rgba& c) { return c[0] * .2126f + c[1] * .7152f + c[2] * .0722f; }

// Texel (x, y) with clamp to edge.
Rgba texel(const std::vector<Rgba>& image, int32_t width, int32_t height, int32_t x, int32_t y) {
    // A neighbour outside the image reads the nearest edge texel, for example x = -1 reads column
    // 0, like GL_CLAMP_TO_EDGE.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return image[static_cast<size_t>(y * width + x)];
}

// Alpha is not compared, so the references are free to leave it at 0.
void expectNearRgb(const Rgba& got, const Rgba& want, float tolerance, const std::string& where) {
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], want[c], tolerance) << where << ", channel " << c;
    }
}

// The log must be empty even when linking succeeds, so a mere driver warning fails the test as
// well.
TEST(PostPasses, EveryPassCompilesAndLinksWithoutAWordFromTheDriver) {
    for (const PostPassEntry& entry : PostPasses) {
        std::string log;
        EXPECT_TRUE(buildFragmentProgram(entry.text->text(), log)) << entry.name << "\n" << log;
        EXPECT_EQ(log, "") << entry.name;
    }
}

// ---- bloom

// The downsample of one output pixel from the same formula: every tap sits on a corner of four
// source texels, so a bilinear lookup is their plain average.
Rgba downsampleReference(const std::vector<Rgba>& source, int32_t width, int32_t height, int32_t i, int32_t j, bool karis) {
    auto tap = [&](int32_t dx, int32_t dy) {
        // For output pixel i = 3 and dx = 0 the corner is 7, so the tap averages source texels 6
        // and 7 in that direction. Each step of dx moves it by one texel.
        const int32_t cx = 2 * i + 1 + dx, cy = 2 * j + 1 + dy;  // corner, in source texels
        Rgba sum{};
        for (int32_t y = cy - 1; y <= cy; ++y)
            for (int32_t x = cx - 1; x <= cx; ++x)
                for (size_t c = 0; c < 3; ++c) sum[c] += .25f * texel(source, width, height, x, y)[c];
        return sum;
    };
    auto average = [&](Rgba a, Rgba b, Rgba c, Rgba d) {
        Rgba out{};
        float weights = 0;
        for (const Rgba& x : {a, b, c, d}) {
            // The Karis weight shrinks as a tap gets brighter: luma 0 weighs 1, luma 1000 weighs
            // 1/1001. These weights do not add up to 1, so the sum is divided by them below. The
            // plain weights of 1/4 need no division.
            const float w = karis ? 1 / (1 + luma(x)) : .25f;
            for (size_t k = 0; k < 3; ++k) out[k] += x[k] * w;
            weights += w;
        }
        for (size_t k = 0; k < 3; ++k) out[k] /= karis ? weights : 1;
        return out;
    };
    const Rgba top = tap(0, -1), right = tap(1, 0), left = tap(-1, 0), bottom = tap(0, 1), centre = tap(0, 0);
    // Thirteen taps form five overlapping groups of four. The inner group counts one half and the
    // four outer groups one eighth each, so the weights add up to 1 and a uniform picture keeps
    // its brightness.
    const Rgba inner = average(tap(-1, -1), tap(1, -1), tap(-1, 1), tap(1, 1));
    const Rgba groups[] = {average(tap(-2, -2), top, left, centre), average(tap(2, -2), top, right, centre),
                           average(tap(-2, 2), bottom, left, centre), average(tap(2, 2), bottom, right, centre)};
    Rgba out{};
    for (size_t k = 0; k < 3; ++k) out[k] = .5f * inner[k] + .125f * (groups[0][k] + groups[1][k] + groups[2][k] + groups[3][k]);
    return out;
}

TEST(PostPasses, KarisAveragesKeepAVeryBrightBlockFromDominatingTheFirstLevel) {
    const int32_t width = 32, height = 16;
    std::vector<Rgba> source = randomPixels(width, height, 0, .5f, 7);
    // Texels 8 and 9 in both directions are exactly the centre tap of output pixel (4, 4), whose
    // corner is 2 * 4 + 1 = 9. Output pixel (3, 3) meets the full block only with its tap at (2,
    // 2).
    for (int32_t y = 8; y <= 9; ++y)
        for (int32_t x = 8; x <= 9; ++x) source[static_cast<size_t>(y * width + x)] = {1000, 1000, 1000, 1};
    CompiledPass down("bloom_down_1");
    RigTexture in = input(8, width, height, source);
    RigTexture out{FirstTargetUnit + 9, width / 2, height / 2};
    out.create();
    down.draw(out);
    const std::vector<Rgba> got = out.read();
    for (int32_t j = 0; j < height / 2; ++j) {
        for (int32_t i = 0; i < width / 2; ++i) {
            const Rgba want = downsampleReference(source, width, height, i, j, true);
            // The tolerance grows with the expected value, because float rounding near 1000 is far
            // coarser than near 1.
            expectNearRgb(got[static_cast<size_t>(j * width / 2 + i)], want, 1e-4f * std::max(1.f, want[0]),
                          "pixel " + std::to_string(i) + ", " + std::to_string(j));
        }
    }
    // Next to the block, a luma-1000 member among three dark ones weighs about 1/3004, not 1/4.
    EXPECT_LT(got[3 * 16 + 3][0], .1f * downsampleReference(source, width, height, 3, 3, false)[0]);
    in.release();
    out.release();
}

// Uniform colour through the seven levels down and up, then into bloom_mix: every filter has
// unit gain and clamps at the edges, so bloom_up_0 holds 7 × the colour everywhere, and
// bloom_mix adds it back through the scanline and mask pattern.
TEST(PostPasses, UniformColourCrossesTheBloomPyramidWithUnitGain) {
    // Both sides are powers of two, so halving them level by level down to 2 × 1 never drops a
    // texel.
    const int32_t width = 256, height = 128;  // the coarsest level is 2 × 1
    const Rgba colour = {.25f, .5f, 1.5f, 1};
    RigTexture occluded = input(8, width, height, uniformPixels(width, height, colour));
    std::vector<RigTexture> targets;
    // The passes run in table order because each reads targets drawn earlier. The loop relies on
    // positions 6 to 20 of PostPasses being the bloom passes, so inserting a pass before or among
    // them shifts this range and the indices 13 and 14 used below.
    for (size_t p = 6; p <= 20; ++p) {
        CompiledPass pass(PostPasses[p].name);
        // Targets are kept until the end of the test, since later passes sample them through their
        // units. The compiled program is dropped after its single draw.
        targets.push_back(pass.target(width, height));
        pass.draw(targets.back());
    }
    const std::vector<Rgba> bloom = targets[13].read();  // bloom_up_0
    // A step of 97 shares no factor with the power-of-two width, so successive samples fall in
    // different columns instead of running down one.
    for (size_t i = 0; i < bloom.size(); i += 97) {
        expectNearRgb(bloom[i], {7 * colour[0], 7 * colour[1], 7 * colour[2], 1}, 1e-4f, "bloom_up_0 pixel " + std::to_string(i));
    }

    const std::vector<Rgba> mixed = targets[14].read();  // bloom_mix
    const float emulatedHeight = height / 6.f;
    for (int32_t y = 24; y < height - 24; y += 5) {
        const float pos = (asFloat(y) + .5f) * emulatedHeight / asFloat(height);
        // Signed distance from the middle of the emulated scanline this row falls in, from -0.5 to
        // 0.5. A scanline is 6 rows high, since the emulated height is a sixth of the real one.
        const float dy = -((pos - std::floor(pos)) - .5f);
        float scan = 0;
        // Adds the glow of the nearest scanline and its two neighbours, each falling off as 2^(-4
        // d²). In the middle of a scanline that is 1 + 2 * 2^-4 = 1.125.
        for (int32_t k = -1; k <= 1; ++k) scan += std::exp2(-4 * (dy + asFloat(k)) * (dy + asFloat(k)));
        for (int32_t x = 24; x < width - 24; x += 7) {
            // The mask repeats every 6 pixels and shifts by 3 pixels per row. One third of the
            // period raises red, the next green, the last blue. At (24, 24) it is (24.5 + 73.5) /
            // 6 = 16.333, whose fraction lies just above .333, so green gets 1.5 and the others
            // .5.
            const float f = std::fmod((asFloat(x) + .5f + 3 * (asFloat(y) + .5f)) / 6, 1.f);
            Rgba mask = {.5f, .5f, .5f, 1};
            mask[f < .333f ? 0 : f < .666f ? 1 : 2] = 1.5f;
            Rgba want{};
            // The bloom holds seven times the colour and is divided by 7 again, so what is added
            // is one colour's worth, shaped by scanline and mask and scaled by 2.327.
            for (size_t c = 0; c < 3; ++c) want[c] = colour[c] + 7 * colour[c] * scan / 7 * mask[c] * 2.327f;
            expectNearRgb(mixed[static_cast<size_t>(y * width + x)], want, 1e-3f,
                          "bloom_mix pixel " + std::to_string(x) + ", " + std::to_string(y));
        }
    }
    occluded.release();
    for (RigTexture& t : targets) t.release();
}

// ---- occlusion, blur, firefly filter

// The firefly rule from the same formula: a centre brighter than twice its 3 × 3 mean, or not
// finite, takes the last sample in row order whose luma is at most the median.
std::vector<Rgba> medianReference(const std::vector<Rgba>& image, int32_t width, int32_t height) {
    std::vector<Rgba> out(image.size());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Rgba samples[9];
            float lumas[9];
            float mean = 0;
            for (int k = 0; k < 9; ++k) {
                // k walks the 3 × 3 block row by row: k % 3 gives the column, k / 3 the row, and k
                // = 4 is the centre.
                samples[k] = texel(image, width, height, x - 1 + k % 3, y - 1 + k / 3);
                const float l = luma(samples[k]);
                // A NaN luma becomes infinity, so it sorts last and can be recognised as
                // non-finite with one test.
                lumas[k] = std::isnan(l) ? Infinity : l;
                mean += lumas[k] * (1.f / 9);
            }
            Rgba result = samples[4];
            // With an infinite centre the mean is infinite too and the first comparison is false,
            // so the second test is needed. For a corner of a uniformly bright 3 × 3 area, four of
            // nine samples are bright: twice the mean is about .89 of its luma, so the corner is
            // replaced, while the centre stays.
            if (lumas[4] > 2 * mean || std::isinf(lumas[4])) {
                float sorted[9];
                std::copy(lumas, lumas + 9, sorted);
                // Only the fifth smallest value, the median of nine, has to be in its place. A
                // copy is rearranged because the loop below needs the lumas in their original
                // order.
                std::nth_element(sorted, sorted + 4, sorted + 9);
                for (int k = 0; k < 9; ++k)
                    if (lumas[k] - sorted[4] < 1e-6f) result = samples[k];
            }
            out[static_cast<size_t>(y * width + x)] = result;
        }
    }
    return out;
}

TEST(PostPasses, MedianReplacesASingleBrightPixelAndNonFiniteOnesButKeepsABrightAreaAndPictures) {
    const int32_t width = 12, height = 12;
    std::vector<Rgba> image = randomPixels(width, height, .1f, .3f, 3);
    // Returns a reference, so that single pixels can be planted by assignment.
    auto at = [&](int32_t x, int32_t y) -> Rgba& { return image[static_cast<size_t>(y * width + x)]; };
    at(3, 3) = {50, 50, 50, 1};
    // All nine samples around the centre (8, 8) are equally bright, so it is no brighter than its
    // mean and must survive.
    for (int32_t y = 7; y <= 9; ++y)
        for (int32_t x = 7; x <= 9; ++x) at(x, y) = {40, 60, 50, 1};
    at(2, 9) = {NaN, .2f, .2f, 1};
    at(9, 2) = {Infinity, Infinity, Infinity, 1};

    // Depth 10 everywhere but at (5, 5), a single bright pixel of a picture the scene laid over
    // itself (depth 0), which the filter leaves alone.
    at(5, 5) = {50, 50, 50, 1};
    std::vector<Rgba> depth = uniformPixels(width, height, {10, 0, 0, 1});
    depth[static_cast<size_t>(5 * width + 5)] = {0, 0, 0, 1};

    CompiledPass median("median");
    // The order of the inputs matters below: the picture comes first and the depth second.
    ASSERT_EQ(median.entry.inputs.size(), 2u);
    RigTexture in = input(median.entry.inputs[0].unitIndex, width, height, image);
    RigTexture depthIn = input(median.entry.inputs[1].unitIndex, width, height, depth);
    RigTexture out = median.target(width, height);
    median.draw(out);
    const std::vector<Rgba> got = out.read();
    std::vector<Rgba> want = medianReference(image, width, height);
    // The reference formula knows nothing of depth and would replace this pixel, so the untouched
    // value is put back as the expected one.
    want[static_cast<size_t>(5 * width + 5)] = image[static_cast<size_t>(5 * width + 5)];
    // Bilinear lookups spread a non-finite texel into the samples around it, so the formula is
    // compared away from those; everywhere the output is finite.
    auto nearNonFinite = [](int32_t x, int32_t y) {
        return (std::abs(x - 2) <= 2 && std::abs(y - 9) <= 2) || (std::abs(x - 9) <= 2 && std::abs(y - 2) <= 2);
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y * width + x);
            const std::string where = "pixel " + std::to_string(x) + ", " + std::to_string(y);
            // Checked for the whole image, including the surroundings of the planted NaN and
            // infinity that the comparison leaves out.
            EXPECT_TRUE(std::isfinite(got[i][0]) && std::isfinite(got[i][1]) && std::isfinite(got[i][2])) << where;
            if (!nearNonFinite(x, y)) expectNearRgb(got[i], want[i], 1e-6f, where);
        }
    }

    auto gotAt = [&](int32_t x, int32_t y) { return got[static_cast<size_t>(y * width + x)]; };
    EXPECT_LT(gotAt(3, 3)[0], 1) << "the single bright pixel is replaced";
    EXPECT_EQ(gotAt(5, 5)[0], 50) << "the picture's pixel (depth 0) stays";
    EXPECT_EQ(gotAt(8, 8)[1], 60) << "the centre of the bright area stays";
    EXPECT_TRUE(std::isfinite(gotAt(2, 9)[0]) && gotAt(2, 9)[0] < 1) << "a NaN centre takes a finite neighbour";
    EXPECT_LT(gotAt(9, 2)[0], 1) << "an infinite centre takes a finite neighbour";
    in.release();
    depthIn.release();
    out.release();
}

// Camera-space view direction through an occlusion pixel, as the pass rebuilds it.
struct AoCamera {
    float width = 64, height = 36;  // occlusion target; the depth copy is twice that
    float focalLength = .035f;
    // The z part of the normalised view ray. Both offsets are divided by the width, which keeps
    // the pixels square. In the middle of the frame the result is 1; at the corner (0, 0) it is
    // about .93.
    float directionZ(float x, float y) const {
        const float dx = (x - .5f * width) / width, dy = (y - .5f * height) / width, dz = focalLength / .024f;
        return dz / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

TEST(PostPasses, OcclusionIsNoneFarAwayNearlyNoneOnAnOpenPlaneAndFiniteForOneStep) {
    const AoCamera camera;
    const int32_t depthWidth = 128, depthHeight = 72;
    struct Case {
        const char* label;
        // Depths are lengths along the view ray, not z values. A plane at z = 5 therefore has
        // depth 5 in the middle and about 5.37 at the frame's corner.
        std::function<float(float x, float y)> depth;  // ray depth at an occlusion-pixel position
        float lowest;                                   // least occlusion output expected inside the frame
    };
    // Distance to a screen of width 1, about 1.458. The third case solves projected radius = 2 *
    // screenDistance * width / depth for the depth: 1.5 pixels need a depth of about 124, whereas
    // a depth of 10000 leaves about .02 pixels.
    const float screenDistance = .035f / .024f;
    const Case cases[] = {
        {"far: projected radius below a pixel", [](float, float) { return 1e4f; }, 1},
        {"plane facing the camera at z = 5", [&](float x, float y) { return 5 / camera.directionZ(x, y); }, .9f},
        // Projected radius of 1.5 pixels: one step per ray.
        {"one step per ray", [&](float, float) { return 2 * screenDistance * camera.width / 1.5f; }, 0},
    };
    CompiledPass ao("ao");
    for (const Case& c : cases) {
        std::vector<Rgba> depth(static_cast<size_t>(depthWidth * depthHeight));
        for (int32_t y = 0; y < depthHeight; ++y)
            for (int32_t x = 0; x < depthWidth; ++x)
                depth[static_cast<size_t>(y * depthWidth + x)] = {c.depth((asFloat(x) + .5f) / 2, (asFloat(y) + .5f) / 2), 0, 0, 1};
        // The depth texture gets two levels here, unlike the other inputs, which have one.
        RigTexture in = input(3, depthWidth, depthHeight, depth, 2);
        RigTexture out = ao.target(depthWidth, depthHeight);
        ao.draw(out, [&] { glUniform1f(uniformLocation("camera_focal_length"), camera.focalLength); });
        const std::vector<Rgba> got = out.read();
        // Near the frame's edges rays leave the frame and meet the repeated border depth.
        for (int32_t y = 8; y < out.height - 8; ++y) {
            for (int32_t x = 8; x < out.width - 8; ++x) {
                const float v = got[static_cast<size_t>(y * out.width + x)][0];
                // The lowest value is the real demand of a case. With 1 it means no occlusion at
                // all; with 0 it only asks for a finite value in range.
                EXPECT_TRUE(std::isfinite(v) && v >= c.lowest && v <= 1) << c.label << ": pixel " << x << ", " << y << " = " << v;
            }
        }
        in.release();
        out.release();
    }
}

// Runs both blur directions over the same one-dimensional profiles. The picture is turned with the
// blur and constant across it, so a single reference loop serves both passes.
TEST(PostPasses, OcclusionBlurIsAPlainGaussianOverEqualDepthsAndStopsAtADepthJump) {
    const int32_t along = 40, across = 8;  // occlusion size along and across the blur
    struct Case {
        const char* label;
        std::function<float(int32_t)> ao;     // occlusion at an occlusion pixel along the blur
        std::function<float(int32_t)> depth;  // depth at a depth-copy texel along the blur (twice as many)
    };
    const Case cases[] = {
        {"impulse over equal depths", [](int32_t i) { return i == 20 ? 1.f : 0.f; }, [](int32_t) { return 3.f; }},
        {"open far side behind a depth jump", [](int32_t i) { return i >= 20 ? 1.f : 0.f; },
         [](int32_t t) { return t >= 40 ? 5.f : 1.f; }},
    };
    for (const char* name : {"ao_blur_x", "ao_blur_y"}) {
        // The ninth character of the pass name is its direction, so the names in the list above
        // must keep this form.
        const bool alongX = name[8] == 'x';
        CompiledPass blur(name);
        for (const Case& c : cases) {
            const int32_t w = alongX ? along : across, h = alongX ? across : along;
            std::vector<Rgba> ao, depth;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) ao.push_back({c.ao(alongX ? x : y), 0, 0, 1});
            // The depth copy has twice the occlusion size in both directions, hence four depth
            // texels per occlusion pixel.
            for (int32_t y = 0; y < 2 * h; ++y)
                for (int32_t x = 0; x < 2 * w; ++x) depth.push_back({c.depth(alongX ? x : y), 0, 0, 1});
            RigTexture aoIn = input(blur.entry.inputs[0].unitIndex, w, h, ao);
            RigTexture depthIn = input(3, 2 * w, 2 * h, depth);
            RigTexture out = blur.target(2 * w, 2 * h);
            blur.draw(out);
            const std::vector<Rgba> got = out.read();
            for (int32_t i = 0; i < along; ++i) {
                // Occlusion pixel i reads the depth copy between texels 2i and 2i + 1.
                auto depthAt = [&](int32_t k) {
                    // The clamp repeats the edge pixel for taps beyond the ends. Pixel 19 averages
                    // depth texels 38 and 39 and lies just before the jump at texel 40; pixel 20
                    // is the first behind it.
                    k = std::clamp(k, 0, along - 1);
                    return .5f * (c.depth(2 * k) + c.depth(2 * k + 1));
                };
                float sum = 0, weights = 0;
                for (int32_t k = -9; k <= 9; ++k) {
                    // A Gaussian with a sigma of 3 pixels, raised by .1 so that the outermost of
                    // the 19 taps still count.
                    const float gaussian = std::exp(-.5f * (asFloat(k) / 3) * (asFloat(k) / 3)) + .1f;
                    // The depth difference lowers the weight through a second Gaussian. Across the
                    // jump from 1 to 5 that is exp(-.5 * (4 / .941)²), about .0001, so the far
                    // side hardly contributes.
                    const float d = std::fabs(depthAt(i + k) - depthAt(i)) / .941f;
                    const float w8 = gaussian * std::exp(-.5f * d * d);
                    sum += w8 * c.ao(std::clamp(i + k, 0, along - 1));
                    // Dividing by the summed weights keeps the result a true average where taps
                    // lose weight at a depth jump.
                    weights += w8;
                }
                const int32_t x = alongX ? i : across / 2, y = alongX ? across / 2 : i;
                EXPECT_NEAR(got[static_cast<size_t>(y * w + x)][0], sum / weights, 1e-5f) << name << ", " << c.label << ": " << i;
            }
            // Picks the depth jump case by the first letter of its label, so renaming the labels
            // can silently switch this check on or off.
            if (c.label[0] == 'o') {
                // Pixel 19 along the blur, the last one on the near side, taken from the middle
                // row or column across it.
                const size_t nearSide = alongX ? static_cast<size_t>(across / 2 * w + 19) : static_cast<size_t>(19 * w + across / 2);
                EXPECT_LT(got[nearSide][0], 1e-3f) << name << ": the open far side does not bleed across the jump";
            }
            aoIn.release();
            depthIn.release();
            out.release();
        }
    }
}

// ---- god rays, lens and grade, double image, scanlines, output

TEST(PostPasses, GodRaysAtIntensityZeroOrDisabledCopyExactlyAndAddTheirFadingSumOtherwise) {
    // The copying cases use a random picture with negative and bright values and demand exact
    // equality. The adding cases use one grey, so samples along the ray see the same value
    // wherever the origin lies, and the sum can be written down without tracing rays.
    const int32_t size = 16;
    const std::vector<Rgba> picture = randomPixels(size, size, -.5f, 2, 11);
    const Rgba grey = {.4f, .6f, .8f, 1};
    struct Case {
        const char* label;
        bool uniform;
        bool disabled;
        float intensity;
        float gamma;  // 2, the usual value, is squared by a product; any other by pow
    };
    const Case cases[] = {{"intensity 0", false, false, 0, 2},
                          {"disabled", false, true, .5f, 2},
                          {"uniform colour", true, false, .5f, 2},
                          {"uniform colour, gamma 1.5", true, false, .5f, 1.5f}};
    CompiledPass godrays("godrays");
    for (const Case& c : cases) {
        const std::vector<Rgba> in = c.uniform ? uniformPixels(size, size, grey) : picture;
        RigTexture source = input(godrays.entry.inputs[0].unitIndex, size, size, in);
        RigTexture out = godrays.target(size, size);
        godrays.draw(out, [&] {
            glUniform1i(uniformLocation("post_disable_godrays_qx_bool"), c.disabled);
            glUniform2f(uniformLocation("post_godray_origin_qx_vec2"), .3f, .7f);
            glUniform1f(uniformLocation("post_godray_intesity_qx_float"), c.intensity);
            glUniform1f(uniformLocation("post_godray_gamma_qx_float"), c.gamma);
        });
        const std::vector<Rgba> got = out.read();
        float fade = 0, multiplier = 1;
        // Thirty samples, each weighted 29/30 of the one before, add up to about 19.15. Red at .4
        // with gamma 2 and intensity .5 then becomes .4 + 19.15 * .16 / 30 * .5, about .451.
        for (int j = 0; j < 30; ++j, multiplier *= 1 - 1.f / 30) fade += multiplier;
        for (size_t i = 0; i < got.size(); ++i) {
            if (!c.uniform) {
                // Compared bit for bit: without rays the pass must hand on its input untouched,
                // including values below 0.
                for (size_t k = 0; k < 3; ++k) EXPECT_EQ(got[i][k], in[i][k]) << c.label << ", pixel " << i;
                continue;
            }
            Rgba want{};
            for (size_t k = 0; k < 3; ++k) want[k] = grey[k] + fade * std::pow(grey[k], c.gamma) / 30 * c.intensity;
            expectNearRgb(got[i], want, 1e-5f, std::string(c.label) + ", pixel " + std::to_string(i));
        }
        source.release();
        out.release();
    }
}

// The lens and grade pass with neutral fixture values: no distortion, vignette, gradient or
// strobe, and lift, gamma and gain of 0.5.
struct LensGradeFixture {
    float vignette = 0;
    float strobo = 0;
    float strobeGamma = 1.5f;
    // A value of .5 is neutral because the grading doubles it: the gain becomes a factor of 1, the
    // gamma an exponent of 1, and the lift an offset of 0.
    Rgba lift = {.5f, .5f, .5f, 0}, gamma = {.5f, .5f, .5f, 0}, gain = {.5f, .5f, .5f, 0};
    float gradientAlpha = 0;
    float gradientSpread = .5f;

    // Must run while the lens and grade program is in use, as a callback of draw does. It sets
    // each of these uniforms on every call, so a test only has to change the fields it is about.
    void set() const {
        glUniform1f(uniformLocation("post_gradient_alpha_qx_float"), gradientAlpha);
        glUniform1f(uniformLocation("post_gradient_offset_qx_float"), 0);
        glUniform2f(uniformLocation("post_gradient_radial_offset_qx_vec2"), 0, 0);
        glUniform3f(uniformLocation("post_gradient_color1_qx_color"), 1, 0, 0);
        glUniform1i(uniformLocation("post_gradient_radial_qx_bool"), 0);
        glUniform1f(uniformLocation("post_gradient_spread_qx_float"), gradientSpread);
        glUniform3f(uniformLocation("post_gradient_color2_qx_color"), 0, 0, 1);
        glUniform1f(uniformLocation("post_gradient_alpha2_qx_float"), 1);
        glUniform1f(uniformLocation("post_image_distortion"), 0);
        glUniform1f(uniformLocation("post_vignette_intensity"), vignette);
        glUniform1f(uniformLocation("post_strobo"), strobo);
        glUniform1f(uniformLocation("post_strobo_gamma"), strobeGamma);
        glUniform3f(uniformLocation("post_colorgrading_lift"), lift[0], lift[1], lift[2]);
        glUniform3f(uniformLocation("post_colorgrading_gamma"), gamma[0], gamma[1], gamma[2]);
        glUniform3f(uniformLocation("post_colorgrading_gain"), gain[0], gain[1], gain[2]);
    }
};

// Compiles the pass anew on each call, so no uniform value carries over from one fixture to the
// next. The picture must hold width * height pixels.
std::vector<Rgba> lensGrade(const std::vector<Rgba>& picture, int32_t width, int32_t height, const LensGradeFixture& fixture) {
    CompiledPass pass("lens_grade");
    RigTexture in = input(pass.entry.inputs[0].unitIndex, width, height, picture);
    RigTexture out = pass.target(width, height);
    pass.draw(out, [&] { fixture.set(); });
    std::vector<Rgba> got = out.read();
    in.release();
    out.release();
    return got;
}

// The filmic curve known from Hable, with an exposure of 2 and divided by its value at the white
// point 11.2. An input of 5.6 therefore maps to 1 and anything brighter goes above it.
float toneCurve(float x) {
    auto tonemap = [](float v) {
        const float A = .15f, B = .5f, C = .1f, D = .2f, E = .02f, F = .3f;
        return (v * (A * v + C * B) + D * E) / (v * (A * v + B) + D * F) - E / F;
    };
    return tonemap(2 * x) / tonemap(11.2f);
}

TEST(PostPasses, LensGradeToneCurveAndGradingFollowTheirFormulas) {
    // Grain fades with luma and vanishes at 1, where the tone curve puts 5.6; below that it may
    // add up to its intensity 0.005 times (1 - luma).
    const std::vector<Rgba> picture = {{0, 0, 0, 1}, {5.6f, 5.6f, 5.6f, 1}, {1e4f, 1e4f, 1e4f, 1}, {.5f, 1, 2, 1},
                                       {6, 9, 30, 1}, {20, 6, 8, 1}};
    const std::vector<Rgba> tone = lensGrade(picture, 6, 1, {});
    for (size_t i = 0; i < picture.size(); ++i) {
        Rgba want{};
        for (size_t c = 0; c < 3; ++c) want[c] = toneCurve(picture[i][c]);
        // Used as the tolerance, not as a correction: the grain itself is not computed here, only
        // the most it can add at this luma.
        const float grain = .005f * (1 - std::clamp(luma(want), 0.f, 1.f));
        expectNearRgb(tone[i], want, grain + 1e-5f, "tone curve of pixel " + std::to_string(i));
    }
    EXPECT_NEAR(tone[1][0], 1, 1e-5f) << "5.6 maps to 1";
    EXPECT_NEAR(tone[2][0], 1.29f, .01f) << "very bright input approaches about 1.29";

    LensGradeFixture graded;
    // Each channel gets its own settings, with green left almost neutral, so a mix-up of channels
    // or of lift, gamma and gain shows in the result.
    graded.lift = {.4f, .5f, .6f, 0};
    graded.gamma = {.3f, .5f, .8f, 0};
    graded.gain = {.7f, .5f, .45f, 0};
    const std::vector<Rgba> got = lensGrade(picture, 6, 1, graded);
    for (size_t i = 4; i < picture.size(); ++i) {  // luma above 1 after the tone curve: no grain
        for (size_t c = 0; c < 3; ++c) {
            const float x = toneCurve(picture[i][c]);
            // The lift moves dark values most and leaves 1 where it is, because of the factor 1 -
            // x. The maximum with 0 keeps the power from getting a negative base, and the 1e-6
            // keeps the exponent finite for a gamma of 0.
            const float want = std::pow(std::max(0.f, graded.gain[c] * 2 * (x + (2 * graded.lift[c] - 1) * (1 - x))),
                                        1 / std::max(graded.gamma[c] * 2, 1e-6f));
            EXPECT_NEAR(got[i][c], want, 1e-4f) << "graded pixel " << i << ", channel " << c;
        }
    }
}

TEST(PostPasses, StrobeIsOffAtWholeNumbersAndShowsTheInverseWithinTheInterval) {
    const int32_t width = 16, height = 8;
    const std::vector<Rgba> picture = randomPixels(width, height, 0, 1.5f, 5);
    const std::vector<Rgba> plain = lensGrade(picture, width, height, {});
    const float gamma = 1.5f;
    // Inverts the colour in gamma space: take the root, subtract from 1, raise again. The clamps
    // matter because the tone curve gives values above 1, which would turn negative.
    auto inverse = [&](float c) { return std::pow(std::clamp(1 - std::pow(std::clamp(c, 0.f, 1.f), 1 / gamma), 0.f, 1.f), gamma); };
    auto smoothstep = [](float e0, float e1, float x) {
        const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
        return t * t * (3 - 2 * t);
    };
    // Whole numbers leave a fraction of 0, the off state. A fraction of .2 lies below .33 and
    // shows the pure inverse, while .5 is in the middle of the ramp and blends in about 52 percent
    // white.
    for (float strobo : {1.f, 2.f, .2f, 1.5f}) {
        LensGradeFixture fixture;
        fixture.strobo = strobo;
        const std::vector<Rgba> got = lensGrade(picture, width, height, fixture);
        const float s = strobo - std::floor(strobo);
        for (size_t i = 0; i < got.size(); ++i) {
            for (size_t c = 0; c < 3; ++c) {
                const float white = smoothstep(.33f, .66f, s);
                const float want = s == 0 ? plain[i][c] : inverse(plain[i][c]) * (1 - white) + white;
                // At whole numbers the tolerance is 0. The grain must therefore be the same in
                // both draws, since the plain picture contains it too.
                EXPECT_NEAR(got[i][c], want, s == 0 ? 0 : 1e-4f) << "post_strobo " << strobo << ", pixel " << i;
            }
        }
    }
}

TEST(PostPasses, VignetteZeroChangesNothingAndOneBlackensTheBorder) {
    const int32_t width = 32, height = 16;
    const float value = 8;  // bright enough to carry no grain where the vignette is weak
    const std::vector<Rgba> picture = uniformPixels(width, height, {value, value, value, 1});
    for (float intensity : {0.f, 1.f}) {
        LensGradeFixture fixture;
        fixture.vignette = intensity;
        const std::vector<Rgba> got = lensGrade(picture, width, height, fixture);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const float u = (asFloat(x) + .5f) / asFloat(width), v = (asFloat(y) + .5f) / asFloat(height);
                // 16 u (1 - u) v (1 - v) is 1 in the middle and 0 on the border. Pixel centres
                // never reach the border, so the corner pixel of this 32 × 16 picture keeps about
                // .0075 rather than nothing.
                const float factor = (1 - intensity) + intensity * 16 * u * (1 - u) * v * (1 - v);
                // The vignette darkens the linear colour before the tone curve, so the order of
                // these two matters.
                const float want = toneCurve(value * factor);
                // Same limit for the grain as in the tone curve test. The picture is grey, so one
                // channel stands for the luma.
                const float grain = .005f * (1 - std::clamp(want, 0.f, 1.f));
                EXPECT_NEAR(got[static_cast<size_t>(y * width + x)][0], want, grain + 1e-5f)
                    << "vignette " << intensity << ", pixel " << x << ", " << y;
            }
        }
        if (intensity == 1) {
            EXPECT_LT(got[0][0], .05f * got[static_cast<size_t>(height / 2 * width + width / 2)][0]) << "corner";
        }
    }
}

TEST(PostPasses, GradientWithoutSpreadIsAStepBetweenItsColours) {
    const int32_t width = 16, height = 4;
    // A spread of 0 or less leaves no width to blend over, so the result must be a hard edge with
    // no division by zero showing through.
    for (float spread : {0.f, -1.f}) {
        LensGradeFixture fixture;
        fixture.gradientAlpha = 1;
        fixture.gradientSpread = spread;
        const std::vector<Rgba> got = lensGrade(uniformPixels(width, height, {.3f, .3f, .3f, 1}), width, height, fixture);
        for (int32_t x = 0; x < width; ++x) {
            // The gradient's alpha is 1, so nothing of the grey picture or its grain remains and
            // the colours can be compared exactly.
            const Rgba want = x < width / 2 ? Rgba{0, 0, 1, 1} : Rgba{1, 0, 0, 1};  // colour2 left, colour1 right
            expectNearRgb(got[static_cast<size_t>(width + x)], want, 0, "spread " + std::to_string(spread) + ", x " + std::to_string(x));
        }
    }
}

TEST(PostPasses, DoubleImageDarkensBySevenEighthsAndItsShiftedCopyWrapsAround) {
    const int32_t size = 16;
    float weights = 0;
    // The nine kernel weights add up to about .78, not 1, which is why even an unshifted white
    // picture comes out darker.
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) weights += std::exp(-asFloat(x * x + y * y) * .5f) / (2 * 3.14159265359f);
    EXPECT_NEAR(weights, .78f, .01f);
    // How much of the shifted copy each channel takes: almost none in red, about 84 percent in
    // green and 18 percent in blue.
    const Rgba mixColour = {0.00017512394697405397892f, 0.83552777767181396484f, 0.18014428019523620605f, 0};
    // The horizontal shift is scaled by a factor that depends on the row. In row 8 it is about
    // 3.2, so an offset of .5 / 3.2 moves the picture by exactly half its width there. That is why
    // the horizontal cases look at y = 8.
    const float shiftScaleMiddleRow = std::pow((8.5f / size) * .5f + .2f, -1.5209999999999581632f);

    struct Case {
        const char* label;
        std::function<bool(int32_t x, int32_t y)> lit;  // where the picture is 1 (else 0)
        float offsetX, offsetY;
        int32_t x, y;        // pixel to check
        // Half a picture of shift always lands in the other half, so the shifted copy sees the
        // opposite value. This holds whether the lookup wraps or not in one direction, so the
        // cases come in pairs.
        bool litUnshifted;   // what the unshifted copy sees there; the shifted one sees the opposite
    };
    const Case cases[] = {
        {"zero offset", [](int32_t, int32_t) { return true; }, 0, 0, 8, 8, true},
        {"shift up past the top edge", [](int32_t, int32_t y) { return y >= 8; }, 0, .5f, 8, 12, true},
        {"shift up from the bottom", [](int32_t, int32_t y) { return y >= 8; }, 0, .5f, 8, 4, false},
        {"shift right past the right edge", [](int32_t x, int32_t) { return x >= 8; }, .5f / shiftScaleMiddleRow, 0, 12, 8, true},
        {"shift right into the right half", [](int32_t x, int32_t) { return x >= 8; }, .5f / shiftScaleMiddleRow, 0, 4, 8, false},
    };
    CompiledPass pass("hustensaft");
    for (const Case& c : cases) {
        std::vector<Rgba> picture;
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) picture.push_back(c.lit(x, y) ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1});
        RigTexture in = input(pass.entry.inputs[0].unitIndex, size, size, picture);
        RigTexture out = pass.target(size, size);
        pass.draw(out, [&] { glUniform2f(uniformLocation("post_hustensaft_offset_qx_vec2"), c.offsetX, c.offsetY); });
        const Rgba got = out.read()[static_cast<size_t>(c.y * size + c.x)];
        const bool zero = c.offsetX == 0 && c.offsetY == 0;
        for (size_t k = 0; k < 3; ++k) {
            const float unshifted = c.litUnshifted ? weights : 0;
            // Where the unshifted copy is lit, the shifted one contributes 0, and the other way
            // round. Green then gives about .13 at a lit pixel and .65 at a dark one.
            const float shifted = zero ? unshifted : weights - unshifted;
            EXPECT_NEAR(got[k], unshifted + (shifted - unshifted) * mixColour[k], 1e-4f) << c.label << ", channel " << k;
        }
        in.release();
        out.release();
    }
}

// Nine lookups at half-pixel spacing soften the picture; on the texels that is a 3 x 3 kernel of
// e/2, 1 + e, e/2 along each axis (e = exp(-1/2)) over 2 pi, whichever lookups deliver it.
TEST(PostPasses, DoubleImageSoftensASingleTexelByTheKernelOfItsNineLookups) {
    // The zero offset makes both copies coincide, so the colour mix cancels out and a single
    // channel is enough to check.
    const int32_t size = 16, lit = 8;
    std::vector<Rgba> picture(static_cast<size_t>(size * size), Rgba{0, 0, 0, 1});
    picture[static_cast<size_t>(lit * size + lit)] = Rgba{1, 1, 1, 1};
    CompiledPass pass("hustensaft");
    RigTexture in = input(pass.entry.inputs[0].unitIndex, size, size, picture);
    RigTexture out = pass.target(size, size);
    pass.draw(out, [] { glUniform2f(uniformLocation("post_hustensaft_offset_qx_vec2"), 0, 0); });
    const std::vector<Rgba> got = out.read();
    const float e = std::exp(-.5f);
    // The middle texel gets (1 + e)² / 2π, about .41, and a diagonal neighbour (e / 2)² / 2π,
    // about .015. All nine add up to the .78 of the test above.
    const float axis[3] = {e / 2, 1 + e, e / 2};
    for (int32_t y = lit - 2; y <= lit + 2; ++y) {
        for (int32_t x = lit - 2; x <= lit + 2; ++x) {
            const int32_t dx = x - lit, dy = y - lit;
            const bool inside = std::abs(dx) <= 1 && std::abs(dy) <= 1;
            // The ring two texels away must stay at 0, so the window of 5 × 5 also catches a
            // kernel that reaches too far.
            const float want = inside ? axis[1 - dx] * axis[1 - dy] / (2 * 3.14159265359f) : 0;
            EXPECT_NEAR(got[static_cast<size_t>(y * size + x)][1], want, 1e-5f) << "offset " << dx << ", " << dy;
        }
    }
    in.release();
    out.release();
}

TEST(PostPasses, ScanlinesOffDrawNoBannerWhileOnTheBannerShowsAtTheTop) {
    const int32_t size = 32;
    const std::vector<Rgba> picture = randomPixels(size, size, 0, 1, 9);
    // An opaque white banner with the transparent border of the real image.
    std::vector<Rgba> banner;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 480; ++x)
            banner.push_back(x == 0 || y == 0 || x == 479 || y == 15 ? Rgba{0, 0, 0, 0} : Rgba{1, 1, 1, 1});
    RigTexture image{BannerImageUnit, 480, 16};
    image.create(banner);
    CompiledPass pass("scanlines");
    RigTexture in = input(pass.entry.inputs[0].unitIndex, size, size, picture);
    RigTexture out = pass.target(size, size);
    // Both settings are passed on each draw, and the returned pixels are a copy, so the next draw
    // into the same target does not disturb them.
    auto draw = [&](bool scanlines, bool bannerShown) {
        pass.draw(out, [&] {
            glUniform1i(uniformLocation("overlay_visible_qx_loves_mirova_qx_bool"), bannerShown);
            glUniform1i(uniformLocation("post_scanlines"), scanlines);
            glUniform1f(uniformLocation("overlay_offset_x"), 0);
            glUniform1f(uniformLocation("overlay_offset_y"), 0);
            glUniform1f(uniformLocation("overlay_scale"), 1);
        });
        return out.read();
    };
    // The banner is asked for here as well, so this shows that switching the scanlines off wins
    // over the banner.
    const std::vector<Rgba> off = draw(false, true);
    for (size_t i = 0; i < off.size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(off[i][k], picture[i][k]) << "pixel " << i;

    const std::vector<Rgba> plain = draw(true, false);
    const std::vector<Rgba> withBanner = draw(true, true);
    // GL counts rows from the bottom, so the last row of the data is the top of the picture.
    const size_t top = static_cast<size_t>((size - 1) * size + size / 2), middle = static_cast<size_t>(size / 2 * size + size / 2);
    EXPECT_NE(plain[top][0], withBanner[top][0]) << "the banner covers the top rows";
    // Shows that lookups outside the banner end up on its transparent edge texels.
    EXPECT_EQ(plain[middle][0], withBanner[middle][0]) << "the banner's transparent border keeps the rest clear";
    image.release();
    in.release();
    out.release();
}

TEST(PostPasses, OutputEncodesSrgb) {
    // The value .002 lies below .0031308 and so tests the straight part of the sRGB curve, where
    // the byte is about 12.92 * .002 * 255 = 6.6. The others use the power part.
    const std::vector<Rgba> linear = {{0, .5f, 1, 1}, {.002f, .2f, .9f, 1}};
    CompiledPass pass("output");
    RigTexture in = input(pass.entry.inputs[0].unitIndex, 2, 1, linear);
    RigTexture screen{0, 2, 1, 1, GL_SRGB8_ALPHA8};
    screen.create();
    // The shader writes linear values; GL encodes them on writing only while this is enabled and
    // the target has an sRGB format.
    glEnable(GL_FRAMEBUFFER_SRGB);
    pass.draw(screen);
    glDisable(GL_FRAMEBUFFER_SRGB);
    uint8_t bytes[8] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen.framebuffer);
    // Two RGBA pixels of one byte per channel, exactly the 8 bytes of the buffer.
    glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    for (size_t i = 0; i < 2; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            const float v = linear[i][c];
            const float encoded = v <= .0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - .055f;
            // Rounding to a byte alone can cost .5, so .6 leaves only a little for the driver's
            // own encoding.
            EXPECT_NEAR(bytes[4 * i + c], encoded * 255, .6f) << "pixel " << i << ", channel " << c;
        }
    }
    in.release();
    screen.release();
}

}  // namespace
