// Composition of programs from the shared units: every unit set compiles cleanly, the build-time
// composition matches the layout the diagnostics rely on, and compiler messages name the unit
// and line they come from.
#include "embedded/demo_shader_units.h"
#include "embedded/glsl_test_generated.h"
#include "embedded/glsl_test_programs.h"
#include "embedded/glsl_test_texts.h"
#include "render/shader_pass.h"
#include "shaders/shader_log.h"
#include "shaders/units.h"
#include "tests/gl_test_support.h"
#include "tests/glsl_harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

const std::string SceneParameters = glsl_test_texts::scene_parameters.text();

// The #line directive that opens the piece with this source-string number.
std::string seam(int32_t number) {
    return "#line " + std::to_string(number * shader_units::LineBase + 1) + " " + std::to_string(number);
}

struct UnitSet {
    const char* label;
    std::vector<std::string_view> units;  // as in cmake/Shaders.cmake
    const char* text;                     // a minimal program text using what the units provide
};

void PrintTo(const UnitSet& s, std::ostream* out) { *out << s.label; }

class UnitSets : public testing::TestWithParam<UnitSet> {};

TEST_P(UnitSets, CompileAndLinkWithoutAWordFromTheDriver) {
    const UnitSet& set = GetParam();
    std::string log;
    EXPECT_TRUE(buildFragmentProgram(composeTestSource({set.units, SceneParameters, set.text, false}), log)) << log;
    EXPECT_EQ(log, "");
}

const char* const PostMain = R"(
layout(location = 0) out vec3 out_color;
void main() { out_color = vec3(tc, time)%s; }
)";

std::string postMain(const std::string& extra) {
    std::string text = PostMain;
    return text.replace(text.find("%s"), 2, extra);
}

const std::string AoMain = postMain(" * camGetPixelSize(camGetDirectionSS(tc * res, screen_distance).z) * square(rand(ivec2(tc)))");
const std::string LensMain = postMain(" * smoothNoise(tc) * pDomrep(tc.x, 2.)");
const std::string PostOnlyMain = postMain(" * saturate(rgb2luma(vec3(tc, 1)))");

INSTANTIATE_TEST_SUITE_P(
    Sets, UnitSets,
    testing::Values(
        UnitSet{"scene",
                {"scene_outputs", "quat_rotate", "noise", "camera", "common", "sdf_domain", "sdf_combine", "sdf_material",
                 "sdf_primitives", "beleuchtungskram", "marchingloopkram", "aman"},
                glsl_test_texts::minimal_scene.text()},
        UnitSet{"title", {"scene_outputs"}, "void main() { out_color = vec3(time); out_depth = res.x; }"},
        UnitSet{"sky",
                {"noise"},
                "layout(location = 0) uniform vec2 res;\nlayout(location = 0) out vec4 out_color;\n"
                "void main() { out_color = vec4(smoothFbm(vec3(gl_FragCoord.xy / res, 1)), valueFbm(gl_FragCoord.xy), 0, 1); }"},
        UnitSet{"ao", {"post_head", "noise", "quat_rotate", "camera", "common"}, AoMain.c_str()},
        UnitSet{"lens_grade", {"post_head", "common", "noise", "quat_rotate", "sdf_domain"}, LensMain.c_str()},
        UnitSet{"post", {"post_head", "common"}, PostOnlyMain.c_str()}),
    [](const testing::TestParamInfo<UnitSet>& param) { return std::string(param.param.label); });

TEST(ComposedProgram, CarriesVersionParametersUnitsAndTextInOrderWithNumberedSeams) {
    const std::string source = glsl_test_programs::minimal_scene.text();
    std::istringstream lines(source);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "#version 430");
    std::getline(lines, line);
    EXPECT_EQ(line, seam(shader_units::ParameterBlockString));

    std::vector<int> seams;
    while (std::getline(lines, line))
        if (line.rfind("#line ", 0) == 0) {
            const int number = std::stoi(line.substr(line.rfind(' ') + 1));
            EXPECT_EQ(line, seam(number));
            seams.push_back(number);
        }
    std::vector<int> expected;
    for (const char* name : {"scene_outputs", "quat_rotate", "noise", "camera", "common", "sdf_domain", "sdf_combine",
                             "sdf_material", "sdf_primitives", "beleuchtungskram", "marchingloopkram", "aman"})
        expected.push_back(shader_units::find(name)->sourceString);
    expected.push_back(shader_units::ProgramString);
    EXPECT_EQ(seams, expected);

    EXPECT_NE(source.find(glsl_test_texts::scene_parameters.text()), std::string::npos);
    EXPECT_NE(source.find(shader_unit_texts::camera.text()), std::string::npos);
    EXPECT_NE(source.find(glsl_test_texts::minimal_scene.text()), std::string::npos);
}

TEST(ComposedProgram, TheGeneratedParameterBlockComesFromTheTimelineCompiler) {
    const std::string source = glsl_test_generated::title_card.text();
    const std::string units = seam(shader_units::find("scene_outputs")->sourceString) + "\n";
    EXPECT_EQ(source.rfind("#version 430\n" + seam(shader_units::ParameterBlockString) + "\n", 0), 0u) << source.substr(0, 80);
    EXPECT_NE(source.find(units), std::string::npos);
    std::string log;
    EXPECT_TRUE(buildFragmentProgram(source, log)) << log;
}

TEST(ComposedProgram, TheMinimalSceneDrawsItsSphereAndTheGroundPlane) {
    FloatTarget target(16, 9);
    target.create();
    ShaderPass pass(glsl_test_programs::minimal_scene.text(), 0, nullptr, "minimal_scene.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    pass.use();
    glUniform1f(70, 0.024f);  // focal length of one sensor width: a wide view
    glUniform4f(69, 0, 0, 0, 1);
    glUniform3f(68, 0, 1, 0);
    glUniform1f(137, 100.0f);
    glUniform1i(124, 1);
    pass.draw(16, 9, -1);  // no demo time: the timeline would overwrite the values set above
    auto center = target.pixel(8, 4);
    auto ground = target.pixel(8, 0);
    EXPECT_GT(center[0], center[2]) << "the red sphere fills the centre";
    EXPECT_NEAR(ground[0], ground[1], 1e-4f) << "the grey plane fills the bottom";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    pass.release();
    target.release();
}

// The line of a unit's text on which `word` first appears, counted from 1.
int lineOf(const std::string& text, const std::string& word) {
    size_t at = text.find(word);
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
    return line;
}

TEST(ComposedProgram, AMessageNamesTheUnitAndLineItComesFrom) {
    // The camera unit needs parameters from the block; an empty block leaves them undeclared.
    const std::string camera = shader_unit_texts::camera.text();
    GlslProgram program{{"scene_outputs", "quat_rotate", "noise", "camera"}, "", "void main() { out_color = vec3(0); }",
                        true};
    const std::string source = composeTestSource(program);
    ShaderPass pass(source.c_str(), 0, nullptr, "shaders/scenes/broken.frag");
    std::string diagnostic;
    EXPECT_FALSE(pass.compile(diagnostic));
    const std::string where = "shaders/units/camera.glsl:" + std::to_string(lineOf(camera, "camera_shake_freq_qx_float;"));
    EXPECT_NE(diagnostic.find(where), std::string::npos) << "expected " << where << " in\n" << diagnostic;
    pass.release();

    program.text = "void main() {\n    out_color = vec3(missing);\n}\n";
    program.head = SceneParameters;
    const std::string own = composeTestSource(program);
    ShaderPass ownPass(own.c_str(), 0, nullptr, "shaders/scenes/broken.frag");
    EXPECT_FALSE(ownPass.compile(diagnostic));
    EXPECT_NE(diagnostic.find("shaders/scenes/broken.frag:2("), std::string::npos) << diagnostic;
    ownPass.release();
}

TEST(ShaderLogNames, ComposedSourceNumbersNameTheirPieces) {
    const std::string camera = std::to_string(shader_units::find("camera")->sourceString);
    const std::string block = std::to_string(shader_units::ParameterBlockString);
    const std::string base = std::to_string(shader_units::find("camera")->sourceString * shader_units::LineBase);
    EXPECT_EQ(nameShaderLog(camera + ":31(12): error: `x' undeclared\n", "s.frag"),
              "shaders/units/camera.glsl:31(12): error: `x' undeclared\n");
    EXPECT_EQ(nameShaderLog(block + ":4(1): warning: y\n", "s.frag"), "s.frag (parameter block):4(1): warning: y\n");
    EXPECT_EQ(nameShaderLog("ERROR: " + camera + ":2: z", "s.frag"), "ERROR: shaders/units/camera.glsl:2: z\n");
    EXPECT_EQ(nameShaderLog("999:2(1): error\n", "s.frag"), "999:2(1): error\n") << "unknown numbers stay";
    // Mesa files many messages under string 0; the line number still tells the piece.
    EXPECT_EQ(nameShaderLog("0:" + std::to_string(std::stoi(base) + 31) + "(12): error: e\n", "s.frag"),
              "shaders/units/camera.glsl:31(12): error: e\n");
    EXPECT_EQ(nameShaderLog("0:7(1): error: e\n", "s.frag"), "s.frag:7(1): error: e\n");
}

}  // namespace
