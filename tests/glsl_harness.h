// GLSL test harness: composes a small fragment program around shared units, draws it into a
// one-row float target and reads back one vec4 per pixel, so a table of GLSL expressions can be
// compared with values computed in C++ from the same formulas.
#pragma once

#include "support/post_rig.h"  // uniformLocation

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using Vec4 = std::array<float, 4>;

struct GlslProgram {
    std::vector<std::string_view> units;  // shared units, composed in this order
    std::string head;                     // stands in for the parameter block: what the units need
    std::string text;                     // the program's own text
    bool ownMain = true;  // the text brings its own main; the driver's main in marchingloopkram is renamed
};

// The composed source, with #line seams as at build time.
std::string composeTestSource(const GlslProgram& program);

// Compiles the source and links it with the full-screen vertex stage; answers whether that worked
// and hands back the driver's compile and link logs (empty when the driver had nothing to say).
bool buildFragmentProgram(const std::string& source, std::string& log);

// Draws the program into a count × 1 RGBA32F target and returns pixel i at index i. setUniforms
// runs with the program current, before the draw. A failed build is reported as a test failure
// (with unit names and lines) and gives an empty result.
std::vector<Vec4> evaluate(const GlslProgram& program, int32_t count, const std::function<void()>& setUniforms = {});

// One row of a table: GLSL statements that set `vec4 r`, and the value r must have.
struct GlslCase {
    std::string label;       // what the row shows, printed on failure
    std::string statements;  // e.g. "float p = 1.1; r = vec4(pDomrep(p, 2.), p, 0, 0);"
    Vec4 expected;
    float tolerance = 1e-5f;  // absolute, per component
};

// Program text that evaluates case i at pixel i; the result goes to out_color (rgb) when the
// units include scene_outputs, otherwise to a vec4 output of its own.
std::string caseTableText(const std::vector<GlslCase>& cases, bool sceneOutputs, const std::string& extraText = "");

// Evaluates every case in one draw and checks each against its expected value.
void expectCases(const std::vector<std::string_view>& units, const std::string& head,
                 const std::vector<GlslCase>& cases, const std::string& extraText = "",
                 const std::function<void()>& setUniforms = {});

// GLSL literal of a float that reads back as the same float.
std::string glslFloat(float value);
