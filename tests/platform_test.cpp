/*
 * Checks the ground the renderer stands on: loading GL entry points, preparing a context, reading
 * the driver's version and renderer strings, and presenting a frame without a window. The tests
 * act on the one GL context of the process, so they put back or set explicitly the state they rely
 * on. The version and renderer tests work on plain strings and need no context. The screen test
 * follows a pixel from a shader through the sRGB framebuffer to the bytes that the headless
 * platform keeps after present.
 */
#include "gl/context.h"
#include "gl/gl.h"
#include "gl/gl_check.h"
#include "host/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/shader_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EntryPoints, EveryRowIsFetchedInTableOrderAndAMissingOneIsNamed) {
    // Static, so that the lambda can reach it without a capture and still convert to a plain
    // function pointer. It outlives the test body, so it is cleared first for repeated runs.
    static std::vector<std::string> asked;
    asked.clear();
    std::string missing;
    bool ok = gl::loadEntryPoints(
        [](const char* name) -> void* {
            asked.emplace_back(name);
            return std::string(name) == "glDebugMessageCallback" ? nullptr : platform::getProcAddress(name);
        },
        missing);
    EXPECT_FALSE(ok);
    EXPECT_EQ(missing, "glDebugMessageCallback");
    // The whole table is asked for even though one lookup returned null, so a missing entry does
    // not cut the loading short.
    EXPECT_EQ(asked, std::vector<std::string>(gl::EntryPointNames, gl::EntryPointNames + gl::EntryPointCount));

    // Loads again with the real lookup, because the run above was handed a null for one function.
    ASSERT_TRUE(gl::loadEntryPoints(&platform::getProcAddress, missing)) << missing;
}

// The one way every program (the demo, capture, the studio) makes its context ready turns the
// checking mode on when DEMO_GL_CHECK=1 asks for it, as CTest runs this program; preparing a context
// again keeps the check following the program in use.
TEST(GlCheck, APreparedContextIsCheckedWhenTheEnvironmentAsks) {
    ASSERT_TRUE(gl_check::requested()) << "run with DEMO_GL_CHECK=1";
    std::string error;
    ASSERT_TRUE(gl::prepareContext(&platform::getProcAddress, "the test", error)) << error;
    EXPECT_TRUE(gl_check::installed());
    GLint debugOutput = 0;
    glGetIntegerv(GL_DEBUG_OUTPUT, &debugOutput);
    EXPECT_EQ(debugOutput, GL_TRUE);
    // While the check is installed, glUseProgram leads to a different function than the driver's
    // own, which is how a program change gets noticed.
    EXPECT_NE(reinterpret_cast<void*>(glUseProgram), platform::getProcAddress("glUseProgram"))
        << "the programs in use are followed";
}

// Cube maps are filtered across their faces' edges in every program, so a scene's lighting shows
// no seams wherever it is drawn.
TEST(GlContext, APreparedContextFiltersCubeMapsAcrossFaces) {
    // Switched off first, so the test cannot pass on state left behind by an earlier preparation.
    glDisable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    std::string error;
    ASSERT_TRUE(gl::prepareContext(&platform::getProcAddress, "the test", error)) << error;
    GLint seamless = GL_FALSE;
    glGetIntegerv(GL_TEXTURE_CUBE_MAP_SEAMLESS, &seamless);
    EXPECT_EQ(seamless, GL_TRUE);
}

TEST(GlVersion, LeadingMajorAndMinorAreRead) {
    struct Case {
        const char* text;
        int major, minor;
    } cases[] = {{"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
                 {"4.3.0 NVIDIA 390.1", 4, 3},
                 {"3.1 Mesa", 3, 1},
                 {"OpenGL ES 3.2", 0, 0},
                 {"", 0, 0},
                 {nullptr, 0, 0}};
    // Text that does not begin with a number gives 0.0, as "OpenGL ES 3.2" does, and so do empty
    // text and null.
    for (const Case& c : cases) {
        GlVersion v = parseGlVersion(c.text);
        EXPECT_EQ(v.major, c.major) << (c.text ? c.text : "null");
        EXPECT_EQ(v.minor, c.minor) << (c.text ? c.text : "null");
    }
}

TEST(GlRenderer, SoftwareRenderersAreKnownByName) {
    struct Row {
        const char* renderer;
        bool software;
    };
    const Row rows[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {nullptr, false},
    };
    for (const Row& row : rows) EXPECT_EQ(isSoftwareRenderer(row.renderer), row.software) << (row.renderer ? row.renderer : "none");
}

TEST(HeadlessScreen, TheScreenFramebufferIsAnSrgbScreenThatPresentHandsOver) {
    const char* half = R"(#version 430
out vec4 out_color;
void main() { out_color = vec4(0.5, 0.0, 1.0, 1.0); }
)";
    ShaderPass pass(half, 0, nullptr, "half.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;

    const uint32_t screen = platform::screenFramebuffer();
    EXPECT_NE(screen, 0u) << "a surfaceless context has no default framebuffer to draw into";
    glBindFramebuffer(GL_FRAMEBUFFER, screen);

    glViewport(0, 0, 64, 64);
    glEnable(GL_FRAMEBUFFER_SRGB);
    pass.draw(64, 64, -1);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The index is copied out before present, since lastFrame is read again afterwards and is
    // expected to have moved on by one.
    int64_t before = platform::headless::lastFrame().index;
    platform::present();
    const auto& frame = platform::headless::lastFrame();
    EXPECT_EQ(frame.index, before + 1);
    ASSERT_EQ(frame.rgba.size(), 64u * 64u * 4u);
    // 1.055 * 0.5^(1/2.4) - 0.055 is about 0.735, times 255 about 187.5. The tolerance lets the
    // driver round to 187 or 188.
    EXPECT_NEAR(frame.rgba[0], 187.5, 0.5) << "linear 0.5 is encoded to sRGB (unencoded it would read 128)";
    EXPECT_EQ(frame.rgba[1], 0);
    EXPECT_EQ(frame.rgba[2], 255);
    pass.release();
}

}  // namespace
