// Drawing a scene program on its own, outside the frame pipeline: a target with the scene
// target's two attachments and parameter settings applied by uniform name. Needs a current GL
// context; no test framework, so the benchmark and the stills use it too.
#pragma once

#include "gl/gl.h"
#include "support/float_target.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ShaderPass;


// A parameter by its GLSL name; bools take value[0] != 0, the others as many components as
// their type has.
struct Setting {
    std::string_view name;
    std::array<float, 4> value;
};
using Settings = std::vector<Setting>;

// The base settings followed by more, which win over them.
inline Settings overridden(Settings base, std::initializer_list<Setting> more) {
    base.insert(base.end(), more);
    return base;
}

// Sets every parameter of the current program to 0, then the settings in order (a later one
// wins), so a draw does not depend on the draws before it. Answers the names the program has no
// active uniform for.
std::vector<std::string> applySettings(GLuint program, std::span<const Setting> settings);

// Binds the target, makes the pass current, applies the settings and draws without demo time,
// so nothing but the settings moves the picture. Answers the names applySettings could not set.
std::vector<std::string> drawScene(const ShaderPass& pass, const FloatTarget& target, std::span<const Setting> settings);
