// Composition of programs from the shared units: every unit set compiles cleanly, the build-time
// composition matches the layout the diagnostics rely on, and compiler messages name the unit
// and line they come from.
#include "embedded/demo_shader_units.h"
#include "embedded/glsl_test_generated.h"
#include "embedded/glsl_test_programs.h"
#include "embedded/glsl_test_texts.h"
#include "render/shader_pass.h"
#include "shaders/compose.h"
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
    // Line L of piece n is reported as n * LineBase + L, so the line number alone identifies the
    // piece even when a driver loses the string number.
    return "#line " + std::to_string(number * shader_units::LineBase + 1) + " " + std::to_string(number);
}

struct SetProgram {
    const char* set;   // a unit set of cmake/Shaders.cmake
    const char* text;  // a minimal program text using what the set's units provide
};

// gtest finds this by argument lookup and prints the set's name instead of the raw bytes of the
// struct.
void PrintTo(const SetProgram& s, std::ostream* out) { *out << s.set; }

class UnitSets : public testing::TestWithParam<SetProgram> {};

// Builds a program from exactly the units of one set. The log must be empty even when the build
// succeeds, so a mere driver warning fails the set.
TEST_P(UnitSets, CompileAndLinkWithoutAWordFromTheDriver) {
    const shader_units::UnitSet* set = shader_units::findSet(GetParam().set);
    ASSERT_NE(set, nullptr) << GetParam().set << " is no unit set";
    std::vector<std::string_view> units(set->units.begin(), set->units.end());
    std::string log;
    EXPECT_TRUE(buildFragmentProgram(composeTestSource({units, SceneParameters, GetParam().text, false}), log)) << log;
    EXPECT_EQ(log, "");
}

const char* const PostMain = R"(
layout(location = 0) out vec3 out_color;
void main() { out_color = vec3(tc, time)%s; }
)";

// Replaces the first %s in PostMain, which is a plain marker and not a printf format. Passing " *
// x" gives out_color = vec3(tc, time) * x;
std::string postMain(const std::string& extra) {
    std::string text = PostMain;
    return text.replace(text.find("%s"), 2, extra);
}

// These stay as named strings at namespace scope because the SetProgram entries below keep only
// their c_str() pointers. Each text calls functions from its set's units, so a set that lacks a
// unit needed here fails to build.
const std::string AoMain = postMain(" * camGetPixelSize(camGetDirectionSS(tc * res, screen_distance).z) * square(rand(ivec2(tc)))");
const std::string LensMain = postMain(" * smoothNoise(tc) * pDomrep(tc.x, 2.)");
const std::string PostOnlyMain = postMain(" * saturate(rgb2luma(vec3(tc, 1)))");

// The set name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sets, UnitSets,
    testing::Values(
        SetProgram{"scene", glsl_test_texts::minimal_scene.text()},
        SetProgram{"title", "void main() { out_color = vec3(time); out_depth = res.x; }"},
        SetProgram{"sky", "layout(location = 0) uniform vec2 res;\nlayout(location = 0) out vec4 out_color;\n"
                          "void main() { out_color = vec4(smoothFbm(vec3(gl_FragCoord.xy / res, 1)), valueFbm(gl_FragCoord.xy), 0, 1); }"},
        SetProgram{"ao", AoMain.c_str()},
        SetProgram{"lens_grade", LensMain.c_str()},
        SetProgram{"post", PostOnlyMain.c_str()}),
    [](const testing::TestParamInfo<SetProgram>& param) { return std::string(param.param.set); });

TEST(ComposedProgram, CarriesVersionParametersUnitsAndTextInOrderWithNumberedSeams) {
    const std::string source = glsl_test_programs::minimal_scene.text();
    const std::string head = "#version 430\n" + fixedTextureUnitDefines() + seam(shader_units::ParameterBlockString) + "\n";
    // rfind with position 0 can match only at the start, so this is a prefix check. The parameter
    // block's seam is part of head and therefore does not appear in the list gathered below.
    ASSERT_EQ(source.rfind(head, 0), 0u) << source.substr(0, 80);
    std::istringstream lines(source.substr(head.size()));
    std::string line;

    std::vector<int> seams;
    while (std::getline(lines, line))
        if (line.rfind("#line ", 0) == 0) {
            const int number = std::stoi(line.substr(line.rfind(' ') + 1));
            EXPECT_EQ(line, seam(number));
            seams.push_back(number);
        }
    // The seams must be the set's units in its order, then the program text. Comparing whole lists
    // also catches a unit that is missing, extra or doubled.
    std::vector<int> expected;
    for (std::string_view name : shader_units::findSet("scene")->units)
        expected.push_back(shader_units::find(name)->sourceString);
    expected.push_back(shader_units::ProgramString);
    EXPECT_EQ(seams, expected);

    EXPECT_NE(source.find(glsl_test_texts::scene_parameters.text()), std::string::npos);
    EXPECT_NE(source.find(shader_unit_texts::camera.text()), std::string::npos);
    EXPECT_NE(source.find(glsl_test_texts::minimal_scene.text()), std::string::npos);
}

// The title card names camera_exposure_qx_float and sky_pink_qx_color; the build wrote their
// declarations from the fixture timeline (tests/timeline_fixtures/complete.timeline) into the
// block, and the program draws with them.
TEST(ComposedProgram, TheGeneratedParameterBlockDeclaresWhatTheProgramUses) {
    const std::string source = glsl_test_generated::title_card.text();
    const std::string head = "#version 430\n" + fixedTextureUnitDefines() + seam(shader_units::ParameterBlockString) + "\n";
    ASSERT_EQ(source.rfind(head, 0), 0u) << source.substr(0, 80);
    // The first unit's seam marks the end of the block, so the text between head and it must be
    // exactly the two declarations: a uniform for the float, a constant for the colour.
    const size_t units = source.find(seam(shader_units::find("scene_outputs")->sourceString) + "\n");
    ASSERT_NE(units, std::string::npos);
    EXPECT_EQ(source.substr(head.size(), units - head.size()),
              "layout(location = 125) uniform float camera_exposure_qx_float;\n"
              "const vec3 sky_pink_qx_color = vec3(0.25, 0.5, 0.75);  // color\n");

    FloatTarget target(2, 2);
    target.create();
    ShaderPass pass(source.c_str(), 0, nullptr, "title_card.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    pass.use();
    // glUniform1f sets a value in the program in use, so this has to follow pass.use().
    glUniform1f(uniformLocation("camera_exposure_qx_float"), 2.0f);
    pass.draw(2, 2, -1);  // no demo time: time stays 0 and the exposure keeps the value set above
    auto pixel = target.pixel(0, 0);  // centre at 0.25 of the target: 0.25 × 2 plus the constant
    // Green is .25 * 2 + .5 = 1, and blue keeps the constant .75 because time is 0. These numbers
    // are exact in binary, so equality can be asked for.
    EXPECT_EQ(pixel[0], 0.75f);
    EXPECT_EQ(pixel[1], 1.0f);
    EXPECT_EQ(pixel[2], 0.75f);
    pass.release();
    target.release();
}

TEST(ComposedProgram, TheMinimalSceneDrawsItsSphereAndTheGroundPlane) {
    FloatTarget target(16, 9);
    target.create();
    ShaderPass pass(glsl_test_programs::minimal_scene.text(), 0, nullptr, "minimal_scene.frag");
    std::string diagnostic;
    ASSERT_TRUE(pass.compile(diagnostic)) << diagnostic;
    pass.use();
    glUniform1f(uniformLocation("camera_focal_length"), 0.024f);  // one sensor width: a wide view
    glUniform4f(uniformLocation("camera_rotation"), 0, 0, 0, 1);
    glUniform3f(uniformLocation("camera_position"), 0, 1, 0);
    glUniform1f(uniformLocation("main_marching_distance"), 100.0f);
    glUniform1i(uniformLocation("main_ground_plane_enabled_qx_bool"), 1);
    pass.draw(16, 9, -1);  // no demo time: the timeline would overwrite the values set above
    // Row 0 is the bottom in GL, so (8, 4) lies in the middle row of nine and (8, 0) in the
    // lowest.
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
    // Counts the newlines before the word; with two of them the result is 3. The word must occur
    // in the text, since its position bounds the loop.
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
    // The place is searched for rather than the whole text compared, since the wording around it
    // is the driver's.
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

// The line within the piece is kept while the source number becomes a file name. Both line(column)
// and the form with ERROR: in front and a colon after the line are read, and a missing final
// newline is added.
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
    // Under string 0 a line this small carries no LineBase offset, so it is given to the program
    // text with its number unchanged.
    EXPECT_EQ(nameShaderLog("0:7(1): error: e\n", "s.frag"), "s.frag:7(1): error: e\n");
}

}  // namespace
