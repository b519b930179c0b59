/*
 * Runs tables of GLSL statements through OpenGL and checks the values they give. expectCases
 * writes the cases as program text; evaluate composes that text with the shared units, compiles
 * it, draws one pixel per case and reads the row back for comparison. buildFragmentProgram is a
 * separate path that compiles and links a finished source only to report the outcome and the logs.
 * A missing unit or a failed build in evaluate is recorded as a test failure, and the GL calls
 * need a current context.
 */
#include "tests/glsl_harness.h"

#include "embedded/demo_shader_unit_texts.h"
#include "embedded/demo_shaders.h"
#include "gl/gl.h"
#include "render/gl_program.h"
#include "render/shader_pass.h"
#include "shaders/units.h"
#include "tests/gl_test_support.h"
#include "shaders/compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using gl_program::compileStage;
using gl_program::programLog;
using gl_program::shaderLog;

// Mesa skips compiling a source that its disk cache has seen and reports an empty log: the
// warning checks must see every compile. Runs before the test environment opens the context.
[[maybe_unused]] const bool shaderCacheOff = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

std::string unitText(std::string_view name) {
    // The pointer difference is the unit's index in Units, so InUnitOrder must list the texts in
    // the same order.
    if (const shader_units::Unit* unit = shader_units::find(name))
        return shader_unit_texts::InUnitOrder[unit - shader_units::Units]->text();
    ADD_FAILURE() << "no unit named " << name;
    return {};
}

}  // namespace

std::string composeTestSource(const GlslProgram& program) {
    std::vector<std::string> texts;
    texts.reserve(program.units.size() + 2);
    std::vector<SourcePiece> pieces;
    texts.push_back(program.head);
    pieces.push_back({shader_units::ParameterBlockString, texts.back()});
    for (std::string_view name : program.units) {
        const shader_units::Unit* unit = shader_units::find(name);
        if (!unit) {
            ADD_FAILURE() << name << " is not in the unit table";
            continue;
        }
        std::string text = unitText(name);
        // The define ends the preceding text (the head, if this unit comes first) and the undef
        // ends this one, so only this unit's main is renamed and program.text can define its own.
        if (program.ownMain && name == "marchingloopkram") {
            // Lines after a piece's last line keep every piece's numbering intact.
            texts.back() += "\n#define main marchingLoopMain\n";
            text += "\n#undef main\n";
        }
        texts.push_back(std::move(text));
        pieces.push_back({unit->sourceString, {}});
    }
    texts.push_back(program.text);
    pieces.push_back({shader_units::ProgramString, {}});
    // Texts are assigned last because the define above may still change one whose piece already
    // exists. The indices match because a unit that is not found adds to neither vector.
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].text = texts[i];
    return composeShaderSource(pieces);
}

namespace {

}  // namespace

bool buildFragmentProgram(const std::string& source, std::string& log) {
    GLuint vertex = compileStage(GL_VERTEX_SHADER, shaders::fullscreen_triangle_vert.text());
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, source.c_str());
    GLint compiled = GL_FALSE;
    glGetShaderiv(fragment, GL_COMPILE_STATUS, &compiled);
    log = shaderLog(fragment);
    GLint linked = GL_FALSE;
    // A fragment stage that failed to compile is not linked: linked stays GL_FALSE and the log
    // holds the compile messages alone.
    if (compiled == GL_TRUE) {
        GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        log += programLog(program);
        // Deleting the program detaches both shaders, so the deletes below can free them at once.
        glDeleteProgram(program);
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return linked == GL_TRUE;
}

std::vector<Vec4> evaluate(const GlslProgram& program, int32_t count, const std::function<void()>& setUniforms) {
    const std::string source = composeTestSource(program);
    ShaderPass pass(source.c_str(), 0, nullptr, "test program");
    std::string diagnostic;
    if (!pass.compile(diagnostic)) {
        ADD_FAILURE() << diagnostic;
        pass.release();
        return {};
    }
    FloatTarget target(count, 1);
    target.create();
    pass.use();
    // Uniform calls act on the current program, so this must follow use(). Calling an empty
    // std::function would throw.
    if (setUniforms) setUniforms();
    pass.draw(count, 1, -1);
    std::vector<Vec4> pixels = target.read();
    target.release();
    pass.release();
    return pixels;
}

std::string glslFloat(float value) {
    char buffer[32];
    // Nine significant digits are enough to restore any finite float: 2 becomes float(2.) and .1f
    // becomes float(0.100000001).
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    std::string text = buffer;
    if (text.find_first_of(".e") == std::string::npos) text += ".";
    return "float(" + text + ")";
}

std::string caseTableText(const std::vector<GlslCase>& cases, bool sceneOutputs, const std::string& extraText) {
    std::string text = extraText + "\nvec4 evaluateCase(int i) {\n    vec4 r = vec4(0);\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each case has its own braces, so two cases may declare the same variable name. Pixel
        // centres lie at .5, 1.5 and so on, which int() cuts to case 0, 1 and so on.
        text += (i == 0 ? "    if" : "    else if");
        text += " (i == " + std::to_string(i) + ") { " + cases[i].statements + " }\n";
    }
    text += "    return r;\n}\n";
    if (!sceneOutputs) text += "layout(location = 0) out vec4 result;\n";
    text += "void main() {\n    vec4 r = evaluateCase(int(gl_FragCoord.x));\n";
    text += sceneOutputs ? "    out_color = r.rgb;\n" : "    result = r;\n";
    text += "}\n";
    return text;
}

void expectCases(const std::vector<std::string_view>& units, const std::string& head,
                 const std::vector<GlslCase>& cases, const std::string& extraText,
                 const std::function<void()>& setUniforms) {
    const bool sceneOutputs = std::find(units.begin(), units.end(), "scene_outputs") != units.end();
    GlslProgram program{units, head, caseTableText(cases, sceneOutputs, extraText)};
    std::vector<Vec4> got = evaluate(program, static_cast<int32_t>(cases.size()), setUniforms);
    // An empty result means that evaluate has already recorded the failure.
    if (got.size() != cases.size()) return;
    const size_t channels = sceneOutputs ? 3 : 4;
    for (size_t i = 0; i < cases.size(); ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const float want = cases[i].expected[c];
            const float have = got[i][c];
            // Infinity minus infinity is NaN, which would fail the tolerance test, so infinities
            // are compared directly. A NaN pixel fails on either path.
            const bool same = std::isinf(want) ? have == want : std::fabs(have - want) <= cases[i].tolerance;
            EXPECT_TRUE(same) << cases[i].label << ", component " << c << ": got " << have << ", want " << want
                              << "\n  " << cases[i].statements;
        }
    }
}
