/*
 * Creates render targets and asks GL what they became: the size of their levels, filter, internal
 * format, draw buffers and texture bindings. The helpers query whatever texture is bound on a
 * unit, so the checks rely on create leaving each texture on its own unit, FirstTargetUnit plus
 * the attachment's unit index. GL state is shared by the tests, so each one releases its target. A
 * GL context must already be current, as none is made here.
 */
#include "render/render_target.h"

#include "gl/gl.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Leaves the given unit active, and so does textureParameter. Callers that care about the active
// unit must set it again.
GLint levelParameter(GLenum unit, GLint level, GLenum name) {
    glActiveTexture(unit);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint textureParameter(GLenum unit, GLenum name) {
    glActiveTexture(unit);
    GLfloat value = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, name, &value);
    return static_cast<GLint>(value);
}

// One row of expectations. The highest level is the coarsest shift less the size shift, but at
// least 0: shifts 1 and 3 give level 2, shifts 3 and 1 give level 0.
struct SizeCase {
    int32_t sizeShift;
    int32_t coarsestShift;
    int32_t width, height;  // of level 0 on a 1280 × 720 frame
    int32_t highestLevel;
    GLint minFilter;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of SizeCase.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << "shift " << c.sizeShift << ", coarsest " << c.coarsestShift; }

class RenderTargetSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(RenderTargetSizes, SizeLevelsAndFilterFollowTheShifts) {
    const SizeCase& c = GetParam();
    const AttachmentSpec attachments[] = {{3, 4, c.coarsestShift}};
    RenderTarget target(c.sizeShift, 1, attachments);
    target.create(1280, 720);
    EXPECT_EQ(target.width, c.width);
    EXPECT_EQ(target.height, c.height);

    // The 4 is the unit index in the attachment above; the two must change together.
    const GLenum unit = GL_TEXTURE0 + FirstTargetUnit + 4;
    EXPECT_EQ(levelParameter(unit, 0, GL_TEXTURE_WIDTH), c.width);
    EXPECT_EQ(levelParameter(unit, 0, GL_TEXTURE_HEIGHT), c.height);
    EXPECT_EQ(textureParameter(unit, GL_TEXTURE_MIN_FILTER), c.minFilter);
    // A target with one level skips these checks. With shifts 1 and 3, level 2 must be 640 >> 2 =
    // 160 by 360 >> 2 = 90.
    if (c.highestLevel > 0) {
        EXPECT_EQ(textureParameter(unit, GL_TEXTURE_MAX_LEVEL), c.highestLevel);
        EXPECT_EQ(levelParameter(unit, c.highestLevel, GL_TEXTURE_WIDTH), c.width >> c.highestLevel);
        EXPECT_EQ(levelParameter(unit, c.highestLevel, GL_TEXTURE_HEIGHT), c.height >> c.highestLevel);
    }
    target.release();
    // GL keeps an error until it is asked for, so this one call also catches errors from create
    // and the queries.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderTargetSizes,
                         testing::Values(SizeCase{0, 0, 1280, 720, 0, GL_LINEAR},
                                         SizeCase{0, 1, 1280, 720, 1, GL_LINEAR_MIPMAP_LINEAR},
                                         SizeCase{1, 3, 640, 360, 2, GL_LINEAR_MIPMAP_LINEAR},
                                         SizeCase{5, 0, 40, 22, 0, GL_LINEAR},  // 720 / 32 truncates
                                         SizeCase{7, 0, 10, 5, 0, GL_LINEAR},
                                         SizeCase{3, 1, 160, 90, 0, GL_LINEAR}),  // coarsest below: one level
                         [](const testing::TestParamInfo<SizeCase>& param) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so no two cases may share both shifts. The fourth case becomes
                             // Shift5Coarsest0.
                             return "Shift" + std::to_string(param.param.sizeShift) + "Coarsest" +
                                    std::to_string(param.param.coarsestShift);
                         });

// Formats GL promises to render into: three channels are stored in four.
TEST(RenderTargetFormats, ChannelCountSelectsARenderableFloatFormat) {
    // Counts outside 1 to 4 (0, 5 and -1 here) are expected to get the four-channel format.
    const struct {
        int32_t channels;
        TargetPrecision precision;
        GLint internalFormat;
    } cases[] = {{1, TargetPrecision::Half, GL_R16F},     {2, TargetPrecision::Half, GL_RG16F},
                 {3, TargetPrecision::Half, GL_RGBA16F},  {4, TargetPrecision::Half, GL_RGBA16F},
                 {0, TargetPrecision::Half, GL_RGBA16F},  {5, TargetPrecision::Half, GL_RGBA16F},
                 {-1, TargetPrecision::Half, GL_RGBA16F}, {1, TargetPrecision::Float, GL_R32F},
                 {3, TargetPrecision::Float, GL_RGBA32F}};
    for (const auto& c : cases) {
        const AttachmentSpec attachments[] = {{c.channels, 0, 0}};
        RenderTarget target(4, 1, attachments);
        target.create(64, 32, c.precision);
        EXPECT_EQ(levelParameter(GL_TEXTURE0 + FirstTargetUnit, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat)
            << "channels " << c.channels;
        // The status is that of the framebuffer bound for drawing, so this relies on create
        // leaving the target bound and must come before release.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << "channels " << c.channels;
        target.release();
    }
}

TEST(RenderTarget, TexturesStayOnTheirUnitsAndOutputsLandInAttachmentOrder) {
    // The units run against the attachment order (7, then 2), so sorting outputs by unit would not
    // go unnoticed.
    const AttachmentSpec attachments[] = {{3, 7, 0}, {1, 2, 1}};
    RenderTarget target(0, 2, attachments);
    target.create(16, 8);

    GLint drawBuffer0 = 0, drawBuffer1 = 0;
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer0);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer1);
    EXPECT_EQ(drawBuffer0, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(drawBuffer1, GL_COLOR_ATTACHMENT1);

    glActiveTexture(GL_TEXTURE0 + 3);  // anything else active meanwhile
    target.finishRender();
    for (int32_t i = 0; i < 2; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + FirstTargetUnit + attachments[i].unitIndex));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), target.textures[i]);
    }
    target.release();
    EXPECT_EQ(target.framebuffer, 0u);
}

}  // namespace
