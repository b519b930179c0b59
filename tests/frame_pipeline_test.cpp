/*
 * Draws frames through one loaded Show at 256 x 144 and checks the GL state and pixels they leave
 * behind. The fixture runs the load steps once for the suite, so texture bindings carry over from
 * test to test. The checks ask GL itself, through binding queries, sampler uniforms and readbacks,
 * and compare the answers with the tables in showState. The last test swaps counting functions in
 * for some GL entry points and draws its scenes again after a warm-up.
 */
#include "render/show_parts.h"

#include "gl/gl.h"
#include "platform/platform.h"
#include "render/gl_program.h"
#include "tests/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Small enough for the bloom chain's 1/128 targets to keep a pixel.
constexpr int32_t FrameWidth = 256;
// At 1/128 the frame gives 256 / 128 = 2 by 144 / 128 = 1 texels in integer division. A height
// below 128 would round to 0 rows, and the target test expects exactly one.
constexpr int32_t FrameHeight = 144;

// Binding queries answer for the active unit, so the unit is selected first and stays active
// afterwards. The second argument is the query name, such as GL_TEXTURE_BINDING_2D, not the
// texture target.
GLuint boundTexture(int32_t unit, GLenum binding) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint name = 0;
    glGetIntegerv(binding, &name);
    return static_cast<GLuint>(name);
}

// Returns the red channel with the bottom row first, texel (x, y) at y * width + x. Width and
// height must be those of the level asked for, because glGetTexImage writes the whole level
// whatever the vector holds.
std::vector<float> readLevel(GLuint texture, GLint level, int32_t width, int32_t height) {
    glActiveTexture(GL_TEXTURE0 + 3);  // a unit the pipeline does not use
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<float> texels(static_cast<size_t>(width * height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RED, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// The sampler bindings a linked program declares.
std::set<GLint> samplerBindings(GLuint program) {
    std::set<GLint> bindings;
    gl_program::forEachActiveUniform(program, [&](const char*, int32_t, uint32_t type, int32_t location) {
        if (type != GL_SAMPLER_2D && type != GL_SAMPLER_CUBE) return;
        // A sampler uniform's value is the texture unit it reads. The start value -1 is no valid
        // unit, so a query that writes nothing shows up in the set.
        GLint binding = -1;
        glGetUniformiv(program, location, &binding);
        bindings.insert(binding);
    });
    return bindings;
}

class FramePipeline : public testing::Test {
protected:
    // The passes, targets and lighting as the demo loads them, without the pictures.
    static void SetUpTestSuite() {
        show = new Show;
        const ShowSetup setup{FrameWidth, FrameHeight, quickIblSettings(), platform::screenFramebuffer()};
        std::string diagnostic;
        for (LoadStep step : {LoadStep::ScenePasses, LoadStep::PostPassesAndTargets, LoadStep::Lighting, LoadStep::Probes}) {
            for (int32_t i = 0; i < show->loadStepRuns(step); ++i) {
                ASSERT_TRUE(show->runLoadStep(step, i, setup, diagnostic)) << diagnostic;
                ASSERT_EQ(diagnostic, "") << "stopped";
            }
            // Lighting and probes start with the screen framebuffer bound, whichever one the
            // target step left.
            if (step == LoadStep::PostPassesAndTargets) glBindFramebuffer(GL_FRAMEBUFFER, setup.screenFramebuffer);
        }
    }
    // gtest runs this before global environments are torn down, so a GL context opened by one
    // still exists for release.
    static void TearDownTestSuite() {
        show->release();
        delete show;
        show = nullptr;
    }
    static inline Show* show = nullptr;
};

// Nothing is drawn here: the textures must already be bound to their units from loading, and stay
// so after the frames of other tests. The set catches two attachments that share a unit, where the
// later binding would push out the earlier.
TEST_F(FramePipeline, TargetsHoldTheirTexturesOnTheirOwnUnits) {
    std::set<int32_t> units;
    for (const RenderTarget& target : showState(*show).renderTargets) {
        for (int32_t i = 0; i < target.attachmentCount; ++i) {
            const int32_t unit = FirstTargetUnit + target.attachments[i].unitIndex;
            EXPECT_TRUE(units.insert(unit).second) << "unit " << unit << " twice";
            EXPECT_EQ(boundTexture(unit, GL_TEXTURE_BINDING_2D), target.textures[i]) << "unit " << unit;
        }
    }
    EXPECT_EQ(boundTexture(BrdfUnit, GL_TEXTURE_BINDING_2D), showState(*show).brdf.texture);
    const RenderTarget& smallest = *std::min_element(showState(*show).renderTargets.begin(), showState(*show).renderTargets.end(),
        [](const RenderTarget& a, const RenderTarget& b) { return a.width * a.height < b.width * b.height; });
    EXPECT_EQ(smallest.width, FrameWidth / SmallestFrameSide);
    EXPECT_EQ(smallest.height, 1);
}

TEST_F(FramePipeline, ProbeScenesFindTheirMapsOnTheirUnitsAndScene1LeavesThem) {
    show->drawFrame(Scene::Figure, -1, 0);
    const CubeMapTarget* cubes[] = {&showState(*show).probes[0].radiance, &showState(*show).probes[0].irradiance, &showState(*show).probes[0].specular};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_NE(cubes[k]->texture, 0u);
        EXPECT_EQ(boundTexture(cubes[k]->unit, GL_TEXTURE_BINDING_CUBE_MAP), cubes[k]->texture) << "unit " << cubes[k]->unit;
    }
    EXPECT_EQ(showState(*show).probes[2].radiance.texture, showState(*show).probes[0].radiance.texture) << "one sky, one set of maps";
    EXPECT_EQ(showState(*show).probes[2].specular.texture, showState(*show).probes[0].specular.texture);

    // Fresh names take the place of the probe maps, so a later query tells whether a scene bound
    // its maps again. The title card must leave the markers alone; Lattice must replace all three.
    GLuint markers[3];
    glGenTextures(3, markers);
    for (int32_t k = 0; k < 3; ++k) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + cubes[k]->unit));
        glBindTexture(GL_TEXTURE_CUBE_MAP, markers[k]);
    }
    show->drawFrame(Scene::TitleCard, 1500, 1500);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(boundTexture(cubes[k]->unit, GL_TEXTURE_BINDING_CUBE_MAP), markers[k]);
    show->drawFrame(Scene::Lattice, -1, 0);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(boundTexture(cubes[k]->unit, GL_TEXTURE_BINDING_CUBE_MAP), cubes[k]->texture);
    glDeleteTextures(3, markers);
}

// Compares each pass's list of inputs with the sampler units of its linked program in both
// directions: a listed input the shader does not sample fails, and so does a sampled unit missing
// from the list, apart from the image units.
TEST_F(FramePipeline, EveryPostPassSamplesItsInputsAndNeverItsOwnTarget) {
    for (int32_t p = 0; p < PostPassCount; ++p) {
        const ShaderPass& pass = showState(*show).postPasses[static_cast<size_t>(p)];
        const std::set<GLint> bindings = samplerBindings(pass.program);
        std::set<GLint> listed;
        for (int32_t i = 0; i < pass.inputCount; ++i) listed.insert(FirstTargetUnit + pass.inputs[i].unitIndex);
        for (GLint unit : listed) EXPECT_EQ(bindings.count(unit), 1u) << pass.name << " lists unit " << unit;
        for (GLint unit : bindings) {
            const bool image = unit >= SketchImageUnit && unit <= TitleCardImageUnit;
            EXPECT_TRUE(listed.count(unit) == 1 || image) << pass.name << " samples unit " << unit << " unlisted";
        }
        if (p == OutputPass) continue;
        // Pass p draws into target p + 1. Sampling a texture that is also being drawn to is a
        // feedback loop, which GL leaves undefined, so no attachment of that target may be among
        // the samplers.
        const RenderTarget& own = showState(*show).renderTargets[static_cast<size_t>(p + 1)];
        for (int32_t i = 0; i < own.attachmentCount; ++i) {
            EXPECT_EQ(bindings.count(FirstTargetUnit + own.attachments[i].unitIndex), 0u) << pass.name;
        }
    }
}

TEST_F(FramePipeline, SceneColourGoesToDrawBuffer0AndDepthToDrawBuffer1) {
    using GetFragDataLocation = GLint(APIENTRY*)(GLuint, const GLchar*);
    auto getFragDataLocation =
        reinterpret_cast<GetFragDataLocation>(platform::getProcAddress("glGetFragDataLocation"));
    ASSERT_NE(getFragDataLocation, nullptr);
    for (const ShaderPass& scene : showState(*show).scenePasses) {
        // A name that is no active output gives -1, so an output the linker dropped fails as well
        // as a swapped pair.
        EXPECT_EQ(getFragDataLocation(scene.program, "out_color"), 0) << scene.name;
        EXPECT_EQ(getFragDataLocation(scene.program, "out_depth"), 1) << scene.name;
    }
}

TEST_F(FramePipeline, Level1OfTheDepthCopyIsThe2x2AverageAfterEveryFrame) {
    const RenderTarget& copy = showState(*show).renderTargets[1];
    ASSERT_EQ(copy.attachmentCount, 2);
    for (Scene scene : {Scene::Figure, Scene::Lattice}) {
        show->drawFrame(scene, -1, 0);
        const int32_t w = copy.width, h = copy.height;
        const std::vector<float> level0 = readLevel(copy.textures[1], 0, w, h);
        const std::vector<float> level1 = readLevel(copy.textures[1], 1, w / 2, h / 2);
        for (int32_t y = 0; y < h / 2; ++y) {
            for (int32_t x = 0; x < w / 2; ++x) {
                auto at = [&](int32_t px, int32_t py) { return level0[static_cast<size_t>(py * w + px)]; };
                const float average = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                       at(2 * x + 1, 2 * y + 1)) / 4;
                // The tolerance is relative, so it suits near and far depths: 0.004 at an average
                // of 1, 0.4 at 100.
                ASSERT_NEAR(level1[static_cast<size_t>(y * (w / 2) + x)], average, 4e-3f * average)
                    << "scene " << static_cast<int>(scene) << " texel " << x << "," << y;
            }
        }
    }
}

float srgbEncoded(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

TEST_F(FramePipeline, TheOutputPassPutsTheLastTargetOnTheScreenSrgbEncoded) {
    show->drawFrame(Scene::TitleCard, 1500, 1500);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], FrameWidth);
    EXPECT_EQ(viewport[3], FrameHeight);
    GLint srgb = 1;
    glGetIntegerv(GL_FRAMEBUFFER_SRGB, &srgb);
    EXPECT_EQ(srgb, GL_FALSE) << "sRGB encoding is for the output pass only";

    const RenderTarget& last = showState(*show).renderTargets[RenderTargetCount - 1];
    std::vector<float> linear(static_cast<size_t>(last.width * last.height * 3));
    glActiveTexture(GL_TEXTURE0 + 3);
    glBindTexture(GL_TEXTURE_2D, last.textures[0]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, linear.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    // The 64 x 64 screen is smaller than the viewport and keeps its lower left corner, so screen
    // pixel (x, y) shows texel (x, y) of the target without scaling. The two indices below differ
    // in row length and channel count.
    constexpr int32_t Screen = 64;  // the test program's screen
    std::vector<uint8_t> screen(Screen * Screen * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, platform::screenFramebuffer());
    glReadPixels(0, 0, Screen, Screen, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
    for (int32_t y = 0; y < Screen; y += 7) {
        for (int32_t x = 0; x < Screen; x += 5) {
            for (int32_t c = 0; c < 3; ++c) {
                const float expected = 255 * srgbEncoded(linear[static_cast<size_t>((y * last.width + x) * 3 + c)]);
                // Rounding to 8 bits moves a value by up to 0.5; the rest leaves room for the
                // driver's own conversion. An expected 187.5 accepts 186 to 189.
                ASSERT_NEAR(screen[static_cast<size_t>((y * Screen + x) * 4 + c)], expected, 1.5f)
                    << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
}

// Counts GL object creation through the fetched entry points while installed.
struct CreationCounter {
    // The members are static because the GL entry points are plain function pointers and carry no
    // object to count in. The constructor does not reset the count.
    static inline int64_t created = 0;
    static inline PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    static inline PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    static inline PFNGLCREATESHADERPROC createShader = nullptr;
    static inline PFNGLGENVERTEXARRAYSPROC genVertexArrays = nullptr;

    static void APIENTRY countGenFramebuffers(GLsizei n, GLuint* names) { created += n; genFramebuffers(n, names); }
    static GLuint APIENTRY countCreateProgram() { ++created; return createProgram(); }
    static GLuint APIENTRY countCreateShader(GLenum type) { ++created; return createShader(type); }
    static void APIENTRY countGenVertexArrays(GLsizei n, GLuint* names) { created += n; genVertexArrays(n, names); }

    // Saves each entry point and installs the counting one in a single step. Only one instance may
    // live at a time: a second would save the counting functions as the originals, and they would
    // call themselves without end.
    CreationCounter() {
        genFramebuffers = std::exchange(glGenFramebuffers, &countGenFramebuffers);
        createProgram = std::exchange(glCreateProgram, &countCreateProgram);
        createShader = std::exchange(glCreateShader, &countCreateShader);
        genVertexArrays = std::exchange(glGenVertexArrays, &countGenVertexArrays);
    }
    ~CreationCounter() {
        glGenFramebuffers = genFramebuffers;
        glCreateProgram = createProgram;
        glCreateShader = createShader;
        glGenVertexArrays = genVertexArrays;
    }
};

// A texture name fresh from GL, deleted again at once.
GLuint probeTextureName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glDeleteTextures(1, &name);
    return name;
}

TEST_F(FramePipeline, FramesAllocateNothingAndCreateNoGlObject) {
    // glGetError hands out one recorded error per call, so the loop empties them; the check at the
    // end then covers this test alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The driver builds its machine code at the first draws of a program, as the demo's warm-up
    // lets it.
    show->warmVariants();
    for (Scene scene : {Scene::Figure, Scene::TitleCard, Scene::Lattice}) {
        show->drawFrame(scene, -1, 0);
        show->drawFrame(scene, 2000, 2000);
    }
    // Whether GL hands a deleted name out again or moves on, it does the same after the frames
    // unless they made a texture.
    const GLuint firstProbe = probeTextureName();
    const GLuint secondProbe = probeTextureName();
    int64_t allocations = 0;
    int64_t created = 0;
    {
        CreationCounter counter;
        const int64_t before = allocation_counter::count();
        for (Scene scene : {Scene::Figure, Scene::TitleCard, Scene::Lattice}) {
            const int32_t t = 4000 + 1000 * static_cast<int32_t>(scene);
            show->drawFrame(scene, -1, 0);
            show->drawFrame(scene, t, t);
        }
        // Both counts are taken before the checks below, since gtest may allocate for its own
        // messages.
        allocations = allocation_counter::count() - before;
        created = CreationCounter::created;
    }
    if (allocation_counter::Counting) {
        EXPECT_EQ(allocations, 0);
    }
    EXPECT_EQ(created, 0);
    // If GL reuses names, both probes give, say, 9 and the step is 0, so 9 is expected again. If
    // it moves on, 9 and 10 lead to 11. A texture made and kept by the frames would take the
    // awaited name.
    EXPECT_EQ(probeTextureName(), secondProbe + (secondProbe - firstProbe));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
