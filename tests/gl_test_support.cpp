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

