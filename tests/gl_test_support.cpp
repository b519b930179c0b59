#include "tests/gl_test_support.h"

#include "gl/gl_check.h"
#include "host/graphics.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Opens the headless backend once for every test of the program, in the GL checking mode when
// DEMO_GL_CHECK=1 (as CTest runs them): any GL error or warning fails the program.
class HeadlessGl : public testing::Environment {
public:
    void SetUp() override {
        std::string error;
        if (!openGraphics(testScreen.width, testScreen.height, false, error)) FAIL() << error;
    }
    void TearDown() override {
        platform::close();
        EXPECT_EQ(gl_check::reportCount(), 0) << "GL errors or driver warnings, reported above";
    }
};

[[maybe_unused]] testing::Environment* const headlessGl = testing::AddGlobalTestEnvironment(new HeadlessGl);

}  // namespace

void FloatTarget::create() {
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glGenFramebuffers(1, &framebuffer);
    bind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

void FloatTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

std::vector<std::array<float, 4>> FloatTarget::read() const {
    std::vector<std::array<float, 4>> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

void FloatTarget::release() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
}
