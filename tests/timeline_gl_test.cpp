// The timeline inside a draw: each program receives the animated parameters it uses, at the
// draw's time, and no call raises a GL error.
#include "gl/gl.h"
#include "host/gl_check.h"
#include "render/shader_pass.h"
#include "tests/gl_test_support.h"
#include "timeline/apply.h"
#include "timeline/evaluate.h"
#include "timeline/show.h"

#include <gtest/gtest.h>

#include <cstring>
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

struct CountingSink final : timeline::UniformSink {
    int32_t calls = 0;
    void send(int32_t, int32_t, const float*) override { ++calls; }
};

std::vector<float> showValue(const char* name, int32_t t) {
    struct Recorder final : timeline::UniformSink {
        std::vector<float> value;
        void send(int32_t, int32_t count, const float* c) override { value.assign(c, c + count); }
    } recorder;
    for (int32_t track = 0; track < timeline::show.trackCount; ++track) {
        if (std::strcmp(timeline::showTrackNames[track], name) == 0) {
            timeline::evaluateTrack(timeline::show, track, t, recorder);
        }
    }
    return recorder.value;
}

TEST(TimelineDraw, SendsOnlyTheProgramsActiveLocationsAtTheDrawTime) {
    FloatTarget target(4, 4);
    target.create();
    ShaderPass pass(GodrayParameters, 0, nullptr, "godray_parameters.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    for (int32_t location : {0, 88, 90, 91}) EXPECT_TRUE(pass.activeLocations.contains(location)) << location;
    for (int32_t location : {67, 82, 92}) EXPECT_FALSE(pass.activeLocations.contains(location)) << location;

    while (glGetError() != GL_NO_ERROR) {
    }
    const int32_t t = 70123;  // inside a Spline clip of the god-ray direction
    pass.draw(target.width, target.height, t);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto pixel = target.pixel(1, 1);
    std::vector<float> dir = showValue("post_godray_dir_qx_vec2", t);
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(pixel[0], dir[0]);
    EXPECT_EQ(pixel[1], dir[1]);
    EXPECT_EQ(pixel[2], showValue("post_godray_origin_qx_vec2", t)[0]);
    EXPECT_EQ(pixel[3], showValue("post_godray_intesity_qx_float", t)[0]);

    // Uniform calls of one evaluation into this program: every bound track, or only the used ones.
    CountingSink all, used;
    timeline::evaluate(timeline::show, t, all);
    timeline::evaluate(timeline::show, t, used, pass.activeLocations);
    EXPECT_EQ(all.calls, 85);
    EXPECT_EQ(used.calls, 3);
    std::printf("uniform calls into this program per draw: %d sending every track, %d sending used ones\n", all.calls,
                used.calls);

    // Sending every track, as a program-blind evaluator would, is what raises errors.
    pass.use();
    timeline::GlUniformSink gl;
    gl_check::setExpectingErrors(true);
    timeline::evaluate(timeline::show, t, gl);
    gl_check::setExpectingErrors(false);
    EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    while (glGetError() != GL_NO_ERROR) {
    }
    pass.release();
    target.release();
}

}  // namespace
