// The timeline inside a draw: each program receives the animated parameters it uses, at the
// draw's time, and no call raises a GL error.
#include "gl/gl.h"
#include "gl/gl_check.h"
#include "render/shader_pass.h"
#include "tests/gl_test_support.h"
#include "tests/timeline_test_support.h"
#include "timeline/apply.h"
#include "timeline/evaluate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A god-ray-like pass: three animated parameters, `res`, and no `time`.
const char* const GodrayParameters = R"(#version 430
layout(location = 0) uniform vec2 res;
layout(location = 88) uniform vec2 post_godray_origin_qx_vec2;
layout(location = 90) uniform float post_godray_intesity_qx_float;
layout(location = 91) uniform vec2 post_godray_dir_qx_vec2;
layout(location = 92) uniform float post_godray_gamma_qx_float;  // declared, never read: inactive
out vec4 out_color;
void main() {
    out_color = vec4(post_godray_dir_qx_vec2, post_godray_origin_qx_vec2.x + step(res.x, 0.0), post_godray_intesity_qx_float);
}
)";

// Five animated parameters, three of them used by the pass; at 1500 the direction is halfway
// along its Linear clip.
const char* const GodrayTimeline = R"(
param post_godray_origin_qx_vec2 Vec2 88 = 0.25 0
  clip 0 4000 Step
    key 0 0.75 0
param post_godray_intesity_qx_float Float 90 = 0
  clip 1000 2000 Step
    key 0 3
param post_godray_dir_qx_vec2 Vec2 91 = 0 0
  clip 1000 2000 Linear
    key 0 1 -1
    key 1000 2 -3
param post_godray_gamma_qx_float Float 92 = 1
  clip 0 4000 Step
    key 0 2
param post_strobo Float 82 = 0
  clip 0 4000 Step
    key 0 1
)";

struct CountingSink final : timeline::UniformSink {
    int32_t calls = 0;
    void send(int32_t, int32_t, const float*) override { ++calls; }
};

TEST(TimelineDraw, TheGlSinkSendsOnlyTheProgramsActiveLocations) {
    SmallTimeline fixture(GodrayTimeline);
    const timeline::Timeline view = fixture.flat.view();
    FloatTarget target(4, 4);
    target.create();
    ShaderPass pass(GodrayParameters, 0, nullptr, "godray_parameters.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    for (int32_t location : {0, 88, 90, 91}) EXPECT_TRUE(pass.activeLocations.contains(location)) << location;
    for (int32_t location : {67, 82, 92}) EXPECT_FALSE(pass.activeLocations.contains(location)) << location;

    while (glGetError() != GL_NO_ERROR) {
    }
    pass.use();
    timeline::GlUniformSink gl;
    timeline::evaluate(view, 1500, gl, pass.activeLocations);
    pass.draw(target.width, target.height, -1);  // no demo time: keeps the values sent above
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto pixel = target.pixel(1, 1);
    EXPECT_EQ(pixel[0], 1.5f);
    EXPECT_EQ(pixel[1], -2.0f);
    EXPECT_EQ(pixel[2], 0.75f);
    EXPECT_EQ(pixel[3], 3.0f);

    // Uniform calls of one evaluation into this program: every bound track, or only the used ones.
    CountingSink all, used;
    timeline::evaluate(view, 1500, all);
    timeline::evaluate(view, 1500, used, pass.activeLocations);
    EXPECT_EQ(all.calls, 5);
    EXPECT_EQ(used.calls, 3);

    // Sending every track, as a program-blind evaluator would, is what raises errors.
    gl_check::setExpectingErrors(true);
    timeline::evaluate(view, 1500, gl);
    gl_check::setExpectingErrors(false);
    EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    while (glGetError() != GL_NO_ERROR) {
    }
    pass.release();
    target.release();
}

// A draw at a demo time sends the timeline's values: post_strobo ramps from 0 to 1 across the
// clip 100000 … 100312 (from the default at its start), so it is halfway at 100156.
TEST(TimelineDraw, ADrawAtADemoTimeSendsTheTimelinesValuesAndTime) {
    SmallTimeline fixture(R"(
param post_strobo Float 82 = 0
  clip 100000 100312 Linear
    key 312 1
)");
    const timeline::Timeline view = fixture.flat.view();
    FloatTarget target(2, 2);
    target.create();
    ShaderPass pass(R"(#version 430
layout(location = 67) uniform float time;
layout(location = 82) uniform float post_strobo;
out vec4 out_color;
void main() { out_color = vec4(post_strobo, time, 0, 1); }
)",
                    0, nullptr, "strobo.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    while (glGetError() != GL_NO_ERROR) {
    }
    timeline::FrameValues frame;
    timeline::evaluateFrame(view, 100156, frame);
    pass.draw(target.width, target.height, 100156, &frame);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto pixel = target.pixel(0, 0);
    EXPECT_EQ(pixel[0], 0.5f);
    EXPECT_EQ(pixel[1], 100.156f);
    pass.release();
    target.release();
}

}  // namespace
