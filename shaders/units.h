// The shared GLSL units and the source-string numbers that mark them in a composed program.
//
// A composed program is "#version 430", the parameter block, the units and the program's own
// text, each piece opened by "#line <first line> <number>". Drivers print messages as
// "<number>:<line>(<column>)", so this table turns a message back into the unit and line it came
// from. Used by the build-time composer (tools/shader_compose), the diagnostics and the tests.
#pragma once

#include <cstdint>
#include <string_view>

namespace shader_units {

constexpr int32_t ProgramString = 0;         // "#version 430" and the program's own text
constexpr int32_t ParameterBlockString = 1;  // the generated parameter block

// Each piece's lines are also numbered from sourceString * LineBase + 1: Mesa puts many messages
// under string 0 whatever the #line directive said, but it keeps the line numbers.
constexpr int32_t LineBase = 100000;

struct Unit {
    int32_t sourceString;  // number in the unit's #line directive
    const char* name;      // shaders/units/<name>.glsl
};

inline constexpr Unit Units[] = {
    {10, "post_head"},         // res, tc, time of the post passes
    {11, "scene_outputs"},     // outputs and res, time of the scene programs
    {12, "common"},            // constants, scalar functions, curves, colours
    {13, "noise"},             // hash, rand, value and simplex noise
    {14, "quat_rotate"},       // quaternion rotation
    {15, "camera"},            // view rays, shake, pixel footprint
    {16, "sdf_domain"},        // p* domain operators
    {17, "sdf_combine"},       // op* distance combinations
    {18, "sdf_material"},      // material records and tagged unions
    {19, "sdf_primitives"},    // f* distance functions
    {20, "beleuchtungskram"},  // lighting and background sky
    {21, "marchingloopkram"},  // ray marching and the scene driver
    {22, "aman"},              // the voxel figure of the 3-D scenes
};

// The unit with this name, or null.
constexpr const Unit* find(std::string_view name) {
    for (const Unit& u : Units)
        if (name == u.name) return &u;
    return nullptr;
}

// The unit marked by this source-string number, or null.
constexpr const Unit* find(int32_t sourceString) {
    for (const Unit& u : Units)
        if (u.sourceString == sourceString) return &u;
    return nullptr;
}

}  // namespace shader_units
