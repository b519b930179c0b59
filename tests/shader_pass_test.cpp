/*
 * Checks how a ShaderPass compiles, draws and cleans up, using tiny fragment programs that write
 * the value under test into the output colour, which is then read back as floats. Each drawing
 * test creates a FloatTarget, gets its passes from compiled(), draws, reads pixels and releases
 * what it made. Uniforms, texture parameters and the active unit outlive a draw, so the order of
 * draws within a test is part of the check. The parameterized suite compiles broken sources over a
 * working program, and the last test only rewrites log text.
 */
#include "render/shader_pass.h"

#include "gl/gl.h"
#include "shaders/shader_log.h"
#include "tests/gl_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One draw shows everything the pass sets: res in red and green, time in blue, and in alpha the
// pixel's horizontal position as a fraction of res.
const char* const ResAndTime = R"(#version 430
layout(location = 0) uniform vec2 res;
layout(location = 67) uniform float time;
out vec4 out_color;
void main() { out_color = vec4(res, time, gl_FragCoord.x / res.x); }
)";

// The level of detail is fixed at 0, so only a bias from outside the shader can make it read
// another mip level.
const char* const SampleUnit28 = R"(#version 430
layout(location = 1, binding = 28) uniform sampler2D tex;  // location 0 is res in every program
out vec4 out_color;
void main() { out_color = textureLod(tex, vec2(0.5), 0); }
)";

// A failed compile is recorded with its log but does not stop the test, and the pass is still
// returned. The caller must release it.
ShaderPass compiled(const char* source, int32_t inputCount = 0, const PassInput* inputs = nullptr) {
    ShaderPass pass(source, inputCount, inputs, "test.frag");
    std::string diagnostic;
    EXPECT_TRUE(pass.compile(diagnostic)) << diagnostic;
    return pass;
}

TEST(ShaderPass, DrawsOneTriangleOverTheWholeTargetWithResOfThatTarget) {
    FloatTarget target(40, 24);
    target.create();
    ShaderPass pass = compiled(ResAndTime);
    pass.draw(target.width, target.height, 0);
    auto pixels = target.read();
    // Every pixel is checked, since a triangle that missed a corner would leave old contents
    // there. Fragment coordinates lie at pixel centres, so column 0 gives 0.5 / 40 = 0.0125.
    for (int32_t y = 0; y < target.height; ++y) {
        for (int32_t x = 0; x < target.width; ++x) {
            const auto& p = pixels[static_cast<size_t>(y * target.width + x)];
            ASSERT_EQ(p[0], 40.0f);
            ASSERT_EQ(p[1], 24.0f);
            ASSERT_FLOAT_EQ(p[3], (static_cast<float>(x) + 0.5f) / 40.0f) << "pixel " << x << "," << y;
        }
    }
    pass.release();
    target.release();
}

// Demo time is given in thousandths of a beat, so 1500 reads back as 1.5. The final draw at 0
// shows that zero is a real time and only -1 skips the uniform.
TEST(ShaderPass, TimeIsSetInBeatsOnlyWhenADemoTimeIsGiven) {
    FloatTarget target(4, 4);
    target.create();
    ShaderPass pass = compiled(ResAndTime);
    pass.draw(4, 4, -1);
    EXPECT_EQ(target.pixel(1, 1)[2], 0.0f) << "a fresh program starts at zero";
    pass.draw(4, 4, 1500);
    EXPECT_EQ(target.pixel(1, 1)[2], 1.5f);
    pass.draw(4, 4, -1);
    EXPECT_EQ(target.pixel(1, 1)[2], 1.5f) << "t = -1 keeps the last time";
    pass.draw(4, 4, 0);
    EXPECT_EQ(target.pixel(1, 1)[2], 0.0f);
    pass.release();
    target.release();
}

// A mipmapped texture on unit 28 whose level n holds the value n everywhere.
GLuint levelNumberedTexture() {
    // Leaves unit 28 active with the texture bound, which callers rely on when they set parameters
    // right after.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + 28);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Sizes 8, 4, 2 and 1 become levels 0 to 3. The chain must reach 1 × 1, or the texture is
    // incomplete and sampling it does not return these values.
    for (int level = 0, size = 8; size >= 1; ++level, size /= 2) {
        std::vector<float> texels(static_cast<size_t>(size * size * 4), static_cast<float>(level));
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, texels.data());
    }
    // Nearest filtering between levels keeps the result a whole level number instead of a blend of
    // two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

TEST(ShaderPass, EachPassSamplesWithTheLodBiasItLists) {
    FloatTarget target(2, 2);
    target.create();
    GLuint texture = levelNumberedTexture();
    // The second number is the bias: 0 + 1 reads level 1, which holds 1.0, and 0 + 2 reads level
    // 2.
    static const PassInput oneLevelDown[] = {{3, 1}};
    static const PassInput twoLevelsDown[] = {{3, 2}};
    ShaderPass first = compiled(SampleUnit28, 1, oneLevelDown);
    ShaderPass second = compiled(SampleUnit28, 1, twoLevelsDown);

    first.draw(2, 2, -1);
    EXPECT_EQ(target.pixel(0, 0)[0], 1.0f);
    second.draw(2, 2, -1);
    EXPECT_EQ(target.pixel(0, 0)[0], 2.0f);
    // Both passes share one texture, so this repeat shows that the second pass's bias does not
    // carry over into the first.
    first.draw(2, 2, -1);
    EXPECT_EQ(target.pixel(0, 0)[0], 1.0f);

    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0 + 28) << "the last input's unit stays active";

    first.release();
    second.release();
    glDeleteTextures(1, &texture);
    target.release();
}

TEST(ShaderPass, APassWithoutInputsLeavesTextureStateAlone) {
    FloatTarget target(2, 2);
    target.create();
    GLuint texture = levelNumberedTexture();
    // A bias and an active unit that the pass has no reason to choose, so a change to either would
    // show.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, 3.0f);
    glActiveTexture(GL_TEXTURE0 + 5);

    ShaderPass pass = compiled(ResAndTime);
    pass.draw(2, 2, 250);

    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0 + 5);
    // The parameter query reads the texture on the active unit, so unit 28 has to be selected
    // again first.
    glActiveTexture(GL_TEXTURE0 + 28);
    GLfloat bias = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, &bias);
    EXPECT_EQ(bias, 3.0f);

    pass.release();
    glDeleteTextures(1, &texture);
    target.release();
}

struct BrokenSource {
    const char* label;
    const char* source;
    // Both entries must be filled, because a missing one would be a null pointer handed to find().
    const char* expected[2];  // fragments the diagnostic must contain
};

void PrintTo(const BrokenSource& c, std::ostream* out) { *out << c.label; }

class ShaderPassDiagnostics : public testing::TestWithParam<BrokenSource> {};

// Compiled over a working program of the same pass: the failure is reported, and neither the
// replaced program nor anything of the failed attempt stays behind (shader and program names
// share one space, handed out in rising order).
TEST_P(ShaderPassDiagnostics, ABrokenSourceIsReportedAndLeavesNoGlObjectBehind) {
    const BrokenSource& c = GetParam();
    ShaderPass pass("#version 430\nout vec4 out_color;\nvoid main() { out_color = vec4(1); }\n", 0, nullptr,
                    "shaders/broken.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    // Kept because the failed compile sets pass.program to 0, and the search for leftovers starts
    // at this name.
    const GLuint working = pass.program;

    pass.source = c.source;
    EXPECT_FALSE(pass.compile(diagnostic));
    for (const char* fragment : c.expected) EXPECT_NE(diagnostic.find(fragment), std::string::npos) << diagnostic;
    EXPECT_EQ(pass.program, 0u);
    // Looks at the old program's name and the seven after it, where objects made by the failed
    // attempt would land.
    for (GLuint name = working; name < working + 8; ++name) {
        EXPECT_FALSE(glIsProgram(name)) << "program " << name << " is left over";
        EXPECT_FALSE(glIsShader(name)) << "shader " << name << " is left over";
    }
    // Releasing a pass whose program is already 0 must raise no GL error.
    pass.release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderPassDiagnostics,
    testing::Values(
        BrokenSource{"syntax", "#version 430\nout vec4 out_color;\nvoid main() { out_color = vec4(1) }\n",
                     {"shader 'shaders/broken.frag' did not compile", "shaders/broken.frag:3"}},
        BrokenSource{"undeclared", "#version 430\nout vec4 out_color;\n\nvoid main() { out_color = missing; }\n",
                     {"did not compile", "shaders/broken.frag:4"}},
        BrokenSource{"link", "#version 430\nout vec4 out_color;\nvoid helper() { out_color = vec4(1); }\n",
                     {"shader 'shaders/broken.frag' did not link", "main"}}),
    [](const testing::TestParamInfo<BrokenSource>& param) { return std::string(param.param.label); });

// Covers a string number at the start of a line and one after a severity word; a log without one
// comes back unchanged.
TEST(ShaderLogNames, StringNumbersBecomeTheSourceName) {
    EXPECT_EQ(nameShaderLog("0:3(33): error: syntax error\n0:7(1): warning: x\n", "a.frag"),
              "a.frag:3(33): error: syntax error\na.frag:7(1): warning: x\n");
    EXPECT_EQ(nameShaderLog("ERROR: 0:12: 'x' : undeclared", "b.frag"), "ERROR: b.frag:12: 'x' : undeclared\n");
    EXPECT_EQ(nameShaderLog("error: linking failed\n", "c.frag"), "error: linking failed\n");
}

}  // namespace
